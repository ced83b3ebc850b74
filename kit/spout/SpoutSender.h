#pragma once
// Publishes RGBA8 frames as a PipeWire video source (media.class Video/Source) under a node
// name, for receivers in any process that reaches the same daemon. CPU pixels in, no GL
// needed. The sender drives its own cycles: one per frame, and a repeat of the newest frame
// a few times a second, so that a receiver that links to a still sender gets its picture and
// buffers always come back.

#include <cstdint>
#include <memory>
#include <string>

class SpoutSender {
public:
    SpoutSender();
    // Releases the sender.
    ~SpoutSender();
    SpoutSender(const SpoutSender&) = delete;
    SpoutSender& operator=(const SpoutSender&) = delete;

    // Starts publishing under `name` (cut to 255 bytes) at the given size and returns once the
    // daemon lists the node; receivers get no frame until the first SendImage. False for an
    // empty name, a size outside 1..16384, or no daemon reachable.
    bool CreateSender(const char* name, unsigned int width, unsigned int height);
    // Publishes one frame of width*height RGBA8 pixels, rows top first. A size other than the
    // current one is offered to the receivers as a new format first. False when not created or
    // for a size out of range.
    bool SendImage(const unsigned char* pixels, unsigned int width, unsigned int height);
    // Offers a new size; receivers get no frame of it until the next SendImage.
    bool UpdateSender(unsigned int width, unsigned int height);
    // Stops publishing: the node leaves the daemon's registry. Safe to call twice.
    void ReleaseSender();

    // True between a successful CreateSender and ReleaseSender.
    bool IsInitialized() const { return stream != nullptr; }
    // The name as published (after the cut).
    const std::string& GetName() const { return name; }
    // Current frame width and height.
    unsigned int GetWidth() const { return width; }
    unsigned int GetHeight() const { return height; }
    // Number of the newest published frame (the first is 1; 0 before it).
    std::uint64_t GetFrame() const { return frame; }

private:
    struct Stream; // the PipeWire side, shared with its threads

    std::unique_ptr<Stream> stream; // null when not created
    std::string name;               // published name, empty when not created
    unsigned int width = 0;         // current frame size
    unsigned int height = 0;
    std::uint64_t frame = 0; // newest published frame
};
