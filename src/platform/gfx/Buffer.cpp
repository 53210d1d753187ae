#include "platform/gfx/Buffer.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

#include "platform/gfx/Device.h"

namespace gfx {

// A new buffer's contents are undefined until written, as on a card: only what is locked and
// unlocked is uploaded.
Buffer::Buffer(Device* device, std::uint64_t id, const BufferDesc& desc)
    : device_(device), id_(id), desc_(desc), bytes_(desc.size) {}

Buffer::~Buffer() {
  if (device_ != nullptr) device_->Forget(*this);
}

void Buffer::MarkAllDirty() {
  dirtyBegin_ = 0;
  dirtyEnd_ = desc_.size;
  dirtyDiscard_ = true;
}

void Buffer::Drop() {
  dropped_ = true;
  handle_ = 0;
  locked_ = false;
  bytes_.clear();
  bytes_.shrink_to_fit();
  dirtyBegin_ = dirtyEnd_ = 0;
}

sys::Error Buffer::Refuse(std::string reason) {
  return device_ != nullptr ? device_->Refuse(std::move(reason)) : sys::Fail(std::move(reason));
}

sys::Result<std::uint8_t*> Buffer::LockBytes(std::size_t offset, std::size_t size,
                                             LockFlags flags) {
  auto refuse = [this](const std::string& reason) { return Refuse("Lock: " + reason); };
  if (dropped_) return refuse("the buffer was dropped");
  if (locked_) return refuse("the buffer is locked");
  if (offset > desc_.size || size > desc_.size - offset) {
    return refuse("the range lies outside the buffer");
  }
  if (size == 0) size = desc_.size - offset;
  if (size == 0) return refuse("nothing to lock");
  const bool discard = Has(flags, LockFlags::Discard);
  const bool noOverwrite = Has(flags, LockFlags::NoOverwrite);
  const bool readOnly = Has(flags, LockFlags::ReadOnly);
  if ((discard || noOverwrite) && !Has(desc_.usage, Usage::Dynamic)) {
    return refuse("Discard and NoOverwrite need a dynamic buffer");
  }
  if (discard && noOverwrite) return refuse("Discard and NoOverwrite exclude each other");
  if (readOnly && (discard || Has(desc_.usage, Usage::WriteOnly))) {
    return refuse("a write-only or discarded buffer cannot be locked for reading");
  }
  locked_ = true;
  lockedReadOnly_ = readOnly;
  lockBegin_ = offset;
  lockEnd_ = offset + size;
  if (discard) dirtyDiscard_ = true;
  return bytes_.data() + offset;
}

sys::Status Buffer::Unlock() {
  if (dropped_ || !locked_) return Refuse("Unlock: the buffer is not locked");
  locked_ = false;
  if (!lockedReadOnly_) {
    if (dirtyBegin_ == dirtyEnd_) {
      dirtyBegin_ = lockBegin_;
      dirtyEnd_ = lockEnd_;
    } else {
      dirtyBegin_ = std::min(dirtyBegin_, lockBegin_);
      dirtyEnd_ = std::max(dirtyEnd_, lockEnd_);
    }
  }
  return {};
}

sys::Result<std::uint16_t*> IndexBuffer::Lock(std::size_t offset, std::size_t size,
                                              LockFlags flags) {
  if (offset % 2 != 0 || size % 2 != 0)
    return Refuse("Lock: index ranges are whole 16-bit indices");
  auto bytes = LockBytes(offset, size, flags);
  if (!bytes) return bytes.error();
  // The storage comes from the allocator and is at least 2-aligned at an even offset.
  return reinterpret_cast<std::uint16_t*>(*bytes);
}

std::uint16_t IndexBuffer::Index(std::size_t position) const {
  std::uint16_t value = 0;
  std::memcpy(&value, Bytes().data() + position * 2, sizeof value);
  return value;
}

}  // namespace gfx
