#pragma once
// The destination side of a session: one destination model, or a destination
// model placed per table by a container model (N-to-N).
#include <memory>
#include <string>

#include "session/DestOptions.h"
#include "session/DestSetContainOptions.h"

namespace qv {

class TDestSetOptions : public TDataConvertModel {
 public:
  TDestSetOptions(std::string destType, std::unique_ptr<TDestOptions> dest);
  ~TDestSetOptions() override;

  std::string DestType;                       // the base type ("Excel")
  std::unique_ptr<TDestOptions> DestOptions;  // created by the session object factory

  virtual void ConfigOne(const TItemNamePair&) {}
  virtual void Description(std::string& text) const = 0;

 protected:
  TDestOptions& Dest() const;
};

class T1ItemDestSetOptions : public TDestSetOptions {
 public:
  T1ItemDestSetOptions(std::string destType, std::unique_ptr<TDestOptions> dest);

  // Only the destination model; loading runs its AfterLoad.
  void SaveToFile(const std::string& fileName, const std::string& section) override;
  void LoadFromFile(const std::string& fileName, const std::string& section) override;
  bool SameAs(const TDataConvertModel& other) const override;
  void Description(std::string& text) const override;
};

class TNItemDestSetOptions : public TDestSetOptions {
 public:
  TNItemDestSetOptions(std::string baseType, std::unique_ptr<TDestSetContainOptions> contain,
                       std::unique_ptr<TDestOptions> dest);
  ~TNItemDestSetOptions() override;

  std::unique_ptr<TDestSetContainOptions> Contain;  // created by the session object factory

  // Only the container; the destination model is never stored.
  void SaveToFile(const std::string& fileName, const std::string& section) override;
  void LoadFromFile(const std::string& fileName, const std::string& section) override;
  bool SameAs(const TDataConvertModel& other) const override;
  void AfterLoad() override;
  // The container's ConfigOne, then the destination's AfterLoad.
  void ConfigOne(const TItemNamePair& items) override;
  // The container's target.
  void Description(std::string& text) const override;

 private:
  TDestSetContainOptions& TheContain() const;
};

}  // namespace qv
