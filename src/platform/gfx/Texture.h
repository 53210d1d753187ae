#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/gfx/Types.h"
#include "platform/image/Format.h"
#include "platform/system/Result.h"

namespace gfx {

class Device;

struct TextureDesc {
  int width = 0;  // of level 0
  int height = 0;
  int levels = 0;
  image::Format format = image::Format::A8R8G8B8;
  Pool pool = Pool::Managed;
};

// Memory handed out by a lock: `bits` points at the first texel (or 4 x 4 block) of the locked
// rectangle, and rows (or block rows) lie `pitch` bytes apart.
struct LockedRect {
  std::uint8_t* bits = nullptr;
  std::size_t pitch = 0;
};

// A texture with its mip levels. Every texture keeps its pixels on the CPU in its image::Image;
// locks hand out pointers into that copy, and unlocking marks the rectangle for upload at the
// next draw that uses the texture. Made by Device::CreateTexture and owned by the caller through
// a std::unique_ptr; destroying it unbinds it from the device. A texture that outlives its
// device is dropped.
class Texture {
 public:
  ~Texture();
  Texture(const Texture&) = delete;
  Texture& operator=(const Texture&) = delete;

  const TextureDesc& Desc() const { return desc_; }
  int LevelCount() const { return desc_.levels; }
  image::Format Format() const { return desc_.format; }
  int Width(int level = 0) const;
  int Height(int level = 0) const;

  // True once a reset has dropped this default-pool texture (or its device is gone): it holds no
  // pixels, and every use is refused.
  bool Dropped() const { return dropped_; }

  // Locks a rectangle of a level (the whole level when rect is null). Block-compressed formats
  // lock whole 4 x 4 blocks: the rectangle's left and top must be multiples of 4, and its right
  // and bottom too unless they are the level's edge. One lock per level at a time.
  sys::Result<LockedRect> LockRect(int level, const Rect* rect = nullptr,
                                   LockFlags flags = LockFlags::None);
  // Ends the lock of a level; unless it was read-only, the locked rectangle is uploaded before the
  // texture is next drawn.
  sys::Status UnlockRect(int level);

  // The pixels, largest level first. Read-only: writes go through LockRect or EditPixels.
  const image::Image& Pixels() const { return pixels_; }

  // Lets `edit` change the pixels of every level in place, as locks of all levels would, for
  // work that reads one level while it writes the next (a mip chain rebuilt after an edit).
  // `edit` returns the rectangle it changed in each level (fewer entries, or an empty rectangle:
  // that level is unchanged), which is uploaded before the texture is next drawn. It must keep
  // the format, the number of levels and their sizes. Refused while a level is locked or once
  // the texture was dropped.
  sys::Status EditPixels(const std::function<std::vector<Rect>(image::Image&)>& edit);

  // A number unique among the textures of a device, for records and logs.
  std::uint64_t Id() const { return id_; }

  // For backends: the backend's object for this texture (0 before the first draw and after a lost
  // context), and the rectangle of each level still to be uploaded.
  Handle BackendHandle() const { return handle_; }
  const Rect& DirtyRect(int level) const { return dirty_[static_cast<std::size_t>(level)]; }

 private:
  friend class Device;

  Texture(Device* device, std::uint64_t id, image::Image pixels, Pool pool);
  void MarkAllDirty();
  void Drop();
  sys::Error Refuse(std::string reason);

  Device* device_;
  std::uint64_t id_;
  TextureDesc desc_;
  image::Image pixels_;
  std::vector<Rect> dirty_;   // per level; empty when uploaded
  std::vector<Rect> locked_;  // per level; empty when not locked
  std::vector<bool> lockedReadOnly_;
  int lockCount_ = 0;
  bool anyDirty_ = true;
  bool dropped_ = false;
  Handle handle_ = 0;
  std::size_t registryIndex_ = 0;
};

}  // namespace gfx
