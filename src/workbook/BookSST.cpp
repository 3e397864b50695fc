#include "workbook/BookSST.h"

#include "platform/Exception.h"

namespace qv {

std::string TBookSST::EscapeXlsx(const std::string& text) {
  if (text.find("_x") == std::string::npos) return text;
  std::string out;
  out.reserve(text.size() + 12);
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '_' && i + 6 < text.size() && text[i + 1] == 'x' && text[i + 6] == '_') out += "_x005F";
    // Scanning goes on behind the protected underscore, so the next sequence
    // that shares its closing underscore is protected as well.
    out += text[i];
  }
  return out;
}

void TBookSST::BuildHash() {
  Hash_.clear();
  Hash_.reserve(Entries_.size() + 256);
  for (std::uint32_t i = 0; i < Entries_.size(); ++i)
    if (Entries_[i] && !Entries_[i]->Rich) Hash_.emplace(Entries_[i]->Text, i);
  HashBuilt_ = true;
}

std::uint32_t TBookSST::Add(const std::string& raw) { return AddRaw(EscapeForXlsx ? EscapeXlsx(raw) : raw); }

std::uint32_t TBookSST::AddRaw(const std::string& text) {
  if (!HashBuilt_) BuildHash();
  auto it = Hash_.find(text);
  if (it != Hash_.end()) {
    ++Entries_[it->second]->RefCount;
    return it->second;
  }
  auto e = std::make_unique<TSSTEntry>();
  e->Text = text;
  e->RefCount = 1;
  std::uint32_t index;
  if (!Free_.empty()) {
    index = *Free_.begin();
    Free_.erase(Free_.begin());
    Entries_[index] = std::move(e);
  } else {
    if (Entries_.size() == Entries_.capacity()) Entries_.reserve(Entries_.size() + 255);
    index = static_cast<std::uint32_t>(Entries_.size());
    Entries_.push_back(std::move(e));
  }
  Hash_.emplace(Entries_[index]->Text, index);
  return index;
}

std::uint32_t TBookSST::AppendRead(const std::string& text, std::unique_ptr<TXmlNode> rich) {
  auto e = std::make_unique<TSSTEntry>();
  e->Text = text;
  e->Rich = std::move(rich);
  Entries_.push_back(std::move(e));
  HashBuilt_ = false;
  return static_cast<std::uint32_t>(Entries_.size() - 1);
}

void TBookSST::AddRef(std::uint32_t index) {
  if (index < Entries_.size() && Entries_[index]) ++Entries_[index]->RefCount;
}

void TBookSST::Release(std::uint32_t index) {
  if (index >= Entries_.size() || !Entries_[index]) return;
  TSSTEntry& e = *Entries_[index];
  if (--e.RefCount > 0) return;
  if (HashBuilt_) {
    auto it = Hash_.find(e.Text);
    if (it != Hash_.end() && it->second == index) Hash_.erase(it);
  }
  Entries_[index].reset();
  if (index + 1 == Entries_.size()) {
    Entries_.pop_back();
    // Freed slots that now stand at the end go with it.
    while (!Entries_.empty() && !Entries_.back()) {
      Free_.erase(static_cast<std::uint32_t>(Entries_.size() - 1));
      Entries_.pop_back();
    }
  } else {
    Free_.insert(index);
  }
}

const TSSTEntry* TBookSST::Entry(std::uint32_t index) const {
  return index < Entries_.size() ? Entries_[index].get() : nullptr;
}

const std::string& TBookSST::Text(std::uint32_t index) const {
  if (index >= Entries_.size()) throw Exception("Index out of range");
  if (!Entries_[index]) throw Exception("SST String is Nil");
  return Entries_[index]->Text;
}

void TBookSST::Clear() {
  Entries_.clear();
  Free_.clear();
  Hash_.clear();
  HashBuilt_ = false;
}

std::size_t TBookSST::MemoryUsed() const {
  std::size_t n = Entries_.capacity() * sizeof(void*);
  for (const auto& e : Entries_)
    if (e) n += sizeof(TSSTEntry) + e->Text.capacity() + 32;
  return n;
}

}  // namespace qv
