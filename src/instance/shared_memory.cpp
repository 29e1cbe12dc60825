#include "instance/shared_memory.h"

#include <algorithm>
#include <cstring>

#include "platform/last_error.h"
#include "platform/text.h"

namespace vexa::api {
namespace {

std::uint32_t LoadWord(const std::uint8_t* at) {
  std::uint32_t value;
  std::memcpy(&value, at, sizeof value);
  return value;
}

void StoreWord(std::uint8_t* at, std::uint32_t value) { std::memcpy(at, &value, sizeof value); }

// Whether the stored 40-unit name is exactly name: a stored name without a terminator
// matches nothing.
bool NameMatches(const std::uint8_t* stored, std::u16string_view name) {
  if (name.size() >= CSharedMemory::kNameUnits) return false;
  char16_t units[CSharedMemory::kNameUnits];
  std::memcpy(units, stored, sizeof units);
  return std::equal(name.begin(), name.end(), units) && units[name.size()] == u'\0';
}

}  // namespace

// The block's lock for one operation; holds() is false when it could not be taken.
class CSharedMemory::ScopedLock {
 public:
  ScopedLock(platform::SharedBlock& block, const std::string& name) : block_(block), code_(block.Lock(name)) {}
  ~ScopedLock() {
    if (code_ == 0) block_.Unlock();
  }
  ScopedLock(const ScopedLock&) = delete;
  ScopedLock& operator=(const ScopedLock&) = delete;
  std::uint32_t code() const { return code_; }

 private:
  platform::SharedBlock& block_;
  std::uint32_t code_;
};

CSharedMemory::CSharedMemory(std::u16string_view name, std::uint32_t size, Callback callback, void* context,
                             std::optional<std::uint32_t> mode)
    : name_utf8_(platform::Utf16ToUtf8(name)) {
  if (mode && (*mode & ~0777u) != 0) {
    Fail(kBadAccess);
    return;
  }
  if (const std::uint32_t code = block_.Lock(name_utf8_)) {
    // No lock, no block: unguarded access is never granted.
    Fail(code);
    return;
  }
  if (const std::uint32_t code = block_.Open(name_utf8_, size, mode)) {
    block_.Unlock();
    Fail(code);
    return;
  }
  if (block_.first_creator()) {
    StoreWord(block_.data() + 4, size);
    block_size_ = size;
  } else {
    const std::uint64_t claimed = LoadWord(block_.data() + 4);
    block_size_ = static_cast<std::uint32_t>(std::min<std::uint64_t>(claimed, block_.size()));
  }
  block_.Unlock();
  if (callback) callback(*this, context);
}

bool CSharedMemory::Fail(std::uint32_t code) {
  last_error_ = code;
  platform::SetLastError(code);
  return false;
}

std::optional<SharedVariable> FindSharedVariable(std::span<const std::uint8_t> block, std::u16string_view name) {
  using Layout = CSharedMemory;
  constexpr std::size_t kHeaderBytes = Layout::kHeaderBytes;
  constexpr std::size_t kVariableHeaderBytes = Layout::kVariableHeaderBytes;
  const std::size_t limit = block.size();
  if (limit < kHeaderBytes) return std::nullopt;
  const std::uint8_t* base = block.data();
  const std::uint32_t count = LoadWord(base);
  std::size_t offset = kHeaderBytes;
  // Each variable takes at least 84 bytes, so the walk ends by the limit whatever the count.
  for (std::uint32_t i = 0; i < count; ++i) {
    if (limit - offset < kVariableHeaderBytes) return std::nullopt;
    const std::uint32_t data_size = LoadWord(base + offset + 2 * Layout::kNameUnits);
    if (data_size > limit - offset - kVariableHeaderBytes) return std::nullopt;
    if (NameMatches(base + offset, name)) return SharedVariable{offset + kVariableHeaderBytes, data_size};
    offset += kVariableHeaderBytes + data_size;
  }
  return std::nullopt;
}

std::optional<SharedVariable> CSharedMemory::Find(std::u16string_view name) const {
  // Each field is read once, so a writer that ignores the lock cannot move a read
  // outside the mapping either.
  return FindSharedVariable({block_.data(), std::min<std::size_t>(block_size_, block_.size())}, name);
}

bool CSharedMemory::ValueExists(std::u16string_view name) {
  if (!IsCreated()) return Fail(kNotOpen);
  ScopedLock lock(block_, name_utf8_);
  if (lock.code()) return Fail(lock.code());
  return Find(name).has_value();
}

bool CSharedMemory::GetValue(std::u16string_view name, void* buffer, std::uint32_t* size) {
  if (!IsCreated()) return Fail(kNotOpen);
  ScopedLock lock(block_, name_utf8_);
  if (lock.code()) return Fail(lock.code());
  const auto variable = Find(name);
  if (!variable) return Fail(kNoSuchVariable);
  if (!size) return Fail(kBadAccess);
  const std::uint32_t capacity = *size;
  *size = variable->data_size;
  if (!buffer) return true;
  if (capacity < variable->data_size) return Fail(kBufferTooSmall);
  std::memcpy(buffer, block_.data() + variable->data_offset, variable->data_size);
  return true;
}

std::uint32_t CSharedMemory::GetDwordValue(std::u16string_view name, std::uint32_t default_value) {
  std::uint32_t value = 0;
  std::uint32_t size = sizeof value;
  return GetValue(name, &value, &size) ? value : default_value;
}

bool CSharedMemory::SetValue(std::u16string_view name, const void* data, std::uint32_t n) {
  if (!IsCreated()) return Fail(kNotOpen);
  ScopedLock lock(block_, name_utf8_);
  if (lock.code()) return Fail(lock.code());
  if (n == 0) return Fail(kZeroLength);
  const auto variable = Find(name);
  if (!variable) return Fail(kNoSuchVariable);
  if (n > variable->data_size) return Fail(kValueTooLong);
  if (!data) return Fail(kBadAccess);
  std::uint8_t* target = block_.data() + variable->data_offset;
  std::memset(target, 0, variable->data_size);
  std::memcpy(target, data, n);
  block_.BumpChangeCount();
  return true;
}

}  // namespace vexa::api
