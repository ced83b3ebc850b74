#pragma once
// Receives the frames of a PipeWire video source (a node of media.class Video/Source or
// Stream/Output/Video, named by its node.name) into a GL texture. The daemon is the one the
// environment names (PIPEWIRE_REMOTE, else pipewire-0 in XDG_RUNTIME_DIR). PipeWire's threads
// receive; the GL calls run on the thread whose context owns the texture, which is the thread
// that makes every call here. RGBA frames are uploaded straight from the sender's buffer, which
// the receiver keeps until the sender's next frame; other orders from a converted copy.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "SpoutUtils.h"
#include "ofFrameMemory.h"

namespace spout {

// A live sender as the daemon's registry lists it.
struct SenderInfo {
    std::string name;         // node.name
    std::string mediaClass;   // Video/Source or Stream/Output/Video
    std::uint64_t serial = 0; // object.serial: grows with every new node, never reused
    std::uint32_t id = 0;     // global id: reused after the node goes
};

} // namespace spout

class SpoutReceiver {
public:
    SpoutReceiver();
    // Lets go of the connection and the daemon; nothing else needs to be called first.
    ~SpoutReceiver();
    SpoutReceiver(const SpoutReceiver&) = delete;
    SpoutReceiver& operator=(const SpoutReceiver&) = delete;

    // One step of connecting to the sender named in `name` (a buffer of 256 bytes, the name cut
    // to 255 bytes), meant to be called once per pass: it never waits for the daemon. An empty
    // name, or `useActive`, takes the most recently started sender (the highest serial) and
    // writes its name into the buffer; of two senders with one name the newest is taken, with a
    // line saying so. True once the sender's node is linked to ours and a raw format (BGRx,
    // RGBx, BGRA or RGBA) is agreed, with its size set. False until then, when no daemon is
    // reachable (one line; looked for again with a growing pause), or when the size passes the
    // GL texture limit or the frame memory budget (one line; a connection is charged its frame
    // four times: the caller's texture and three copies, allocated whatever the format, since an
    // RGBA frame whose rows are not whole pixels apart is copied too; the refused size is set).
    bool CreateReceiver(char* name, unsigned int& width, unsigned int& height, bool useActive = false);
    // Writes the sender's newest frame into the texture `textureId` of `textureTarget`
    // (GL_TEXTURE_2D or GL_TEXTURE_RECTANGLE), rows flipped when `invert` is set, and sets the
    // sender's current size. A frame the texture already holds (same frame, texture and flip
    // as the last write) is not written again; no frame yet writes nothing; both still succeed.
    // A new size (a new format from the sender) is reported and not written: the caller
    // reallocates. A texture id of 0 only reports the size. False when not connected, when the
    // sender's node is gone or its format cleared, when the daemon went, or when a new size
    // passes the limits (logged). The frame buffer argument is accepted and not used.
    bool ReceiveTexture(char* name, unsigned int& width, unsigned int& height, unsigned int textureId = 0,
                        unsigned int textureTarget = 0, bool invert = false, unsigned int hostFbo = 0);
    // Ends the connection; the daemon stays connected, so the next CreateReceiver is a look-up.
    void ReleaseReceiver();
    // There is no selection dialog: prints the live senders on standard output, one per line,
    // oldest first. The message, when given, heads the list.
    bool SelectSenderPanel(const char* message = nullptr);

    // The live senders, oldest first (waits briefly for the daemon's list after connecting).
    std::vector<spout::SenderInfo> GetSenderList();
    // True while connected.
    bool IsConnected() const { return connected; }
    // True when the last ReceiveTexture wrote a frame into the texture: a newer frame, or the
    // newest one into another texture or with another flip. False when it wrote nothing.
    bool IsFrameNew() const { return frameNew; }
    // The receiving node's global id in the daemon, 0 when there is none (diagnostics, tests).
    std::uint32_t GetNodeId() const;
    // The bytes that must still fit in the frame memory budget beside a sender's frames of a
    // size (the buffer that shows them): a sender is connected only when they do, since a
    // picture nothing can show would only hold memory. None by default.
    using FrameRoom = std::function<std::uint64_t(unsigned int width, unsigned int height)>;
    void SetFrameRoom(FrameRoom room) { frameRoom = std::move(room); }
    // Times a connection that got no buffer for a second was linked anew (diagnostics).
    std::uint64_t GetRelinks() const { return relinks; }

private:
    struct Link; // the PipeWire side, shared with its threads

    // Connects to the daemon when a try is due; false while it is unreachable.
    bool reachDaemon();
    // Starts a stream to the sender `wanted` names (the newest of that name, or of all when
    // empty; only the node of `serial` when given); false when none is listed.
    bool startStream(const std::string& wanted, std::uint64_t serial = 0);
    // Takes the format the sender last agreed: limits, budget, frame memory. False (logged)
    // when it does not fit, or while there is none.
    bool acceptFormat();
    // True when the connection is gone: node removed, format cleared, link or daemon gone.
    bool lost() const;
    // Logs, once per connection, a frame the sender got wrong.
    void reportFault();
    // Uploads one frame of RGBA rows `stride` bytes apart into the bound texture.
    void upload(const unsigned char* pixels, std::size_t stride, unsigned int target);

    // What the last write put where, so that an unchanged frame is not uploaded again.
    struct Written {
        std::uint64_t connection = 0; // connection the frame number belongs to
        std::uint64_t frame = 0;      // frame number, 0 for none
        unsigned int texture = 0;
        unsigned int target = 0;
        bool invert = false;
        bool operator==(const Written& o) const {
            return connection == o.connection && frame == o.frame && texture == o.texture &&
                   target == o.target && invert == o.invert;
        }
    };

    std::unique_ptr<Link> link;      // the daemon, the sender list and the stream
    bool connected = false;          // a format is accepted
    std::uint64_t connections = 0;   // connections made, to tell their frame numbers apart
    Written written;                 // the frame in the texture written last
    ofFrameMemory::Share memory;     // budget for the frame, four times
    std::uint64_t retryAtNs = 0;     // next try to reach the daemon
    std::uint64_t retryPauseNs = 0;  // pause before the try after that
    bool daemonMissingSaid = false;  // the missing daemon was logged since it was last reached
    std::uint64_t duplicateSaid = 0; // serial whose duplicate name was logged last
    bool faultSaid = false;          // a faulty frame was logged for this connection
    bool frameNew = false;           // the last receive wrote a frame
    FrameRoom frameRoom;             // budget to leave beside the frames, empty for none
    std::uint64_t relinks = 0;       // see GetRelinks
};
