#pragma once
// Publishes RGBA8 frames under a sender name for receivers in other processes of the same
// user (see SpoutSegment.h for the shared layout). CPU pixels in, no GL needed.

#include <cstdint>
#include <string>

class SpoutSender {
public:
  // A sender in the default space.
  SpoutSender();
  // A sender in its own space: only receivers of the same space see it (tests, tools).
  explicit SpoutSender(std::string space);
  // Releases the sender.
  ~SpoutSender();
  SpoutSender(const SpoutSender&) = delete;
  SpoutSender& operator=(const SpoutSender&) = delete;

  // Starts publishing under `name` (cut to 255 bytes) at the given size; readers get no
  // frame until the first SendImage. False for an empty name, a size outside 1..16384, a
  // name that a live sender of this space already holds, or a system error.
  bool CreateSender(const char* name, unsigned int width, unsigned int height);
  // Publishes one frame of width*height RGBA8 pixels, rows top first. A size other than the
  // current one moves the sender to a segment of the new size first. False when not
  // created, for a size out of range, or when the new segment cannot be made.
  bool SendImage(const unsigned char* pixels, unsigned int width, unsigned int height);
  // Moves the sender to a new size; readers get no frame until the next SendImage.
  bool UpdateSender(unsigned int width, unsigned int height);
  // Renews the liveness stamp without a new frame (for senders slower than a few frames a second).
  void KeepAlive();
  // Stops publishing: receivers see the sender gone at once. Safe to call twice.
  void ReleaseSender();

  // True between a successful CreateSender and ReleaseSender.
  bool IsInitialized() const { return base != nullptr; }
  // The name as published (after the cut).
  const std::string& GetName() const { return name; }
  // Current frame width and height.
  unsigned int GetWidth() const { return width; }
  unsigned int GetHeight() const { return height; }
  // Number of the newest published frame (the first is 1; 0 before it).
  std::uint64_t GetFrame() const { return frame; }
  // Shared-memory name of the current segment (for diagnostics and tests).
  std::string GetSegmentName() const;

private:
  // Creates and maps a segment of the given size, with `pixels` (when given) as its first frame.
  bool openSegment(unsigned int w, unsigned int h, const unsigned char* pixels);
  // Unmaps the current segment after marking it with `state`; unlinks it when closing.
  void closeSegment(std::uint32_t state);
  // Writes one frame into the next slot and publishes it.
  void publish(const unsigned char* pixels);

  std::string space;         // space of the segment names
  std::string name;          // published name, empty when not created
  unsigned int width = 0;    // current frame size
  unsigned int height = 0;
  std::uint64_t frame = 0;   // newest published frame
  std::uint64_t bytes = 0;   // size of the current mapping
  unsigned char* base = nullptr;  // current mapping, null when not created
  int fd = -1;               // descriptor of the current segment
};
