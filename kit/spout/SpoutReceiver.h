#pragma once
// Receives the frames of a sender in another process (see SpoutSender.h) into a GL texture.
// All calls run on the thread whose GL context owns the texture.

#include <cstdint>
#include <string>
#include <vector>

#include "SpoutConnection.h"

class SpoutReceiver {
public:
  // A receiver of the default space.
  SpoutReceiver();
  // A receiver that sees only the senders of `space`.
  explicit SpoutReceiver(std::string space);
  // Lets go of any connection; nothing else needs to be called first.
  ~SpoutReceiver();
  SpoutReceiver(const SpoutReceiver&) = delete;
  SpoutReceiver& operator=(const SpoutReceiver&) = delete;

  // Connects to the sender named in `name` (a buffer of 256 bytes, the name cut to 255
  // bytes); an empty name, or `useActive`, takes the most recently started live sender and
  // writes its name into the buffer (an empty name looks at most a few times a second).
  // Sets the sender's frame size. False when there is no such live sender, it has published
  // no frame yet, or its segment is refused.
  bool CreateReceiver(char* name, unsigned int& width, unsigned int& height, bool useActive = false);
  // Writes the sender's newest frame into the texture `textureId` of `textureTarget`
  // (GL_TEXTURE_2D or GL_TEXTURE_RECTANGLE), rows flipped when `invert` is set, and sets
  // the sender's current size. The frame is copied out of the sender's memory and checked
  // untorn before the upload. A frame the texture already holds (same frame, texture and
  // flip as the last write) is not written again: the call writes nothing and still succeeds.
  // A frame whose size differs from the texture's is not written:
  // the call reports the new size so that the caller can reallocate. A texture id of 0
  // only reports the size. No frame yet, or a slot the sender kept busy, writes nothing and
  // still succeeds. False when not connected or the sender is gone. The frame buffer
  // argument is accepted for call compatibility and not used.
  bool ReceiveTexture(char* name, unsigned int& width, unsigned int& height, unsigned int textureId = 0,
                      unsigned int textureTarget = 0, bool invert = false, unsigned int hostFbo = 0);
  // Ends the connection.
  void ReleaseReceiver();
  // There is no selection dialog: prints the live senders of this receiver's space on
  // standard output, one per line. The message, when given, heads the list.
  bool SelectSenderPanel(const char* message = nullptr);

  // Live senders of this receiver's space, oldest first.
  std::vector<spout::SenderInfo> GetSenderList() const;
  // True while connected.
  bool IsConnected() const { return connection.isOpen(); }
  // True when the last ReceiveTexture wrote a frame into the texture: a newer frame, or the
  // newest one into another texture or with another flip. False when it wrote nothing.
  bool IsFrameNew() const { return frameNew; }
  // The underlying connection (diagnostics, stale limit).
  spout::Connection& GetConnection() { return connection; }

private:
  // Uploads one frame into the bound texture.
  void upload(const unsigned char* pixels, unsigned int w, unsigned int h, unsigned int target);

  // What the last write put where, so that an unchanged frame is not uploaded again.
  struct Written {
    std::uint64_t serial = 0;        // connection serial the frame number belongs to
    std::uint64_t frame = 0;         // frame number, 0 for none
    unsigned int texture = 0;
    unsigned int target = 0;
    bool invert = false;
    bool operator==(const Written& o) const {
      return serial == o.serial && frame == o.frame && texture == o.texture && target == o.target &&
             invert == o.invert;
    }
  };

  std::string space;                 // space of the senders
  spout::Connection connection;      // the connected sender's segment
  Written written;                   // the frame in the texture written last
  bool frameNew = false;             // the last receive wrote a frame
};
