#pragma once
// The source side of a session: one source model, or a template source model
// run over the items of a choice model.
#include <memory>
#include <string>

#include "session/SchemaChoiceOptions.h"
#include "session/SourceOptions.h"

namespace qv {

class TSourceSetOptions : public TDataConvertModel {
 public:
  TSourceSetOptions(std::string sourceType, std::unique_ptr<TSourceOptions> source);
  ~TSourceSetOptions() override;

  std::string SourceType;                        // the base type ("Table")
  std::unique_ptr<TSourceOptions> SourceOptions;  // created by the session object factory

  virtual void SetHint(const std::string&) {}
  virtual void ConfigOne(int) {}
  virtual int ItemCount() const = 0;
  virtual void Description(std::string& text) const = 0;

 protected:
  TSourceOptions& Source() const;
};

class T1ItemSourceSetOptions : public TSourceSetOptions {
 public:
  T1ItemSourceSetOptions(std::string sourceType, std::unique_ptr<TSourceOptions> source);

  // Only the source model is stored; loading samples the source.
  void SaveToFile(const std::string& fileName, const std::string& section) override;
  void LoadFromFile(const std::string& fileName, const std::string& section) override;
  bool SameAs(const TDataConvertModel& other) const override;
  void AfterLoad() override;

  int ItemCount() const override { return 1; }
  void Description(std::string& text) const override;
};

class TNItemSourceSetOptions : public TSourceSetOptions {
 public:
  // setType: "SetTypeNTo1" or "SetTypeNToN", copied into the source model.
  TNItemSourceSetOptions(std::string baseType, std::string setType, std::unique_ptr<TSourceSetChoiceOptions> choice,
                         std::unique_ptr<TSourceOptions> source);
  ~TNItemSourceSetOptions() override;

  std::string SetType;
  std::unique_ptr<TSourceSetChoiceOptions> Choice;  // created by the session object factory

  bool IsNToN() const { return SetType == "SetTypeNToN"; }

  // The choice model's keys, then the source model's.
  void SaveToFile(const std::string& fileName, const std::string& section) override;
  // The choice; the source (N-to-N: only when the file holds "MapColumns=");
  // then the source is pointed at the first item and sampled.
  void LoadFromFile(const std::string& fileName, const std::string& section) override;
  bool SameAs(const TDataConvertModel& other) const override;
  void AfterLoad() override;

  void SetHint(const std::string& text) override;
  // Points the source at item index (N-to-N without MapColumns: all its own
  // columns) and samples it.
  void ConfigOne(int index) override;
  int ItemCount() const override;
  // The choice model's schema text.
  void Description(std::string& text) const override;

 private:
  TSourceSetChoiceOptions& TheChoice() const;
};

}  // namespace qv
