#pragma once
// The live input: one texture-sharing receiver and the texture it fills. Each `update`
// either connects to the named sender or copies its newest frame into `texture`.

#include <cstdint>
#include <string>

#include "SpoutReceiver.h"
#include "ofTexture.h"

namespace SpoutLib {

class Receiver {
public:
    // A receiver for `name`, not yet connected; names longer than 255 bytes are cut to at most
    // 255 bytes, never inside a UTF-8 character. `glInternalFormat` is the format `texture` is
    // allocated with.
    Receiver(const std::string& name, int glInternalFormat);
    Receiver(const Receiver&) = delete;
    Receiver& operator=(const Receiver&) = delete;

    // One step: connects when disconnected (prints one line, the name's control bytes
    // escaped; allocates `texture`, no frame yet) or receives the newest frame, flipped when
    // `invert` is set. True when this call connected or received; a failed receive prints one
    // line, clears `texture` and disconnects.
    bool update(bool invert);
    // The current content of `senderName`.
    std::string getName() const;
    // True when the last `update` wrote a new frame into `texture`. False after a connecting
    // call, a failed one, or one that found the sender's newest frame already in `texture`
    // (nothing is written then). A new GL texture (connection, size change) shows in its id.
    bool isFrameNew() const { return connected && spoutReceiver.IsFrameNew(); }

    std::string moduleName;      // printed in brackets at the head of the connect line
    bool connected;              // from a successful connect until the next failed receive
    char senderName[256];        // the sender name, NUL-terminated; the receiver may rewrite it
    SpoutReceiver spoutReceiver; // the texture-sharing receiver
    std::uint32_t width;         // the sender's frame width as last reported
    std::uint32_t height;        // the sender's frame height as last reported
    int glInternalFormat;        // internal format of `texture`
    ofTexture texture;           // the received frames, read by the application
};

} // namespace SpoutLib
