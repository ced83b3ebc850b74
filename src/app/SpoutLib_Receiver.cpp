#include "SpoutLib_Receiver.h"

#include <cstdio>
#include <cstring>

namespace SpoutLib {

Receiver::Receiver(const std::string& name, int internalFormat)
    : moduleName("SpoutLib::Receiver"), connected(false), senderName{}, spoutReceiver(), width(0), height(0),
      glInternalFormat(internalFormat), texture() {
    // The buffer holds 255 bytes and the terminator; a longer name is cut to at most 255 bytes
    // at a character boundary, so that a saved name stays valid UTF-8.
    const std::string cut = spout::cutName(name);
    std::memcpy(senderName, cut.data(), cut.size());
    senderName[cut.size()] = '\0';
}

bool Receiver::update(bool invert) {
    if (!connected) {
        if (!spoutReceiver.CreateReceiver(senderName, width, height, false)) return false;
        // Names come from other programs: control bytes are printed escaped.
        std::printf("[%s] '%s' is created %ux%u\n", moduleName.c_str(),
                    spout::printableName(senderName).c_str(), width, height);
        std::fflush(stdout);
        texture.allocate(int(width), int(height), glInternalFormat);
        connected = true;
        return true;
    }
    const ofTextureData& data = texture.getTextureData();
    if (!spoutReceiver.ReceiveTexture(senderName, width, height, data.textureID, data.textureTarget, invert,
                                      0)) {
        // The picture keeps the last frame: say why it no longer moves.
        std::printf("[%s] '%s' is lost\n", moduleName.c_str(), spout::printableName(senderName).c_str());
        std::fflush(stdout);
        texture.clear();
        spoutReceiver.ReleaseReceiver();
        connected = false;
        return false;
    }
    // A new size is taken one call late: this call's frame went to the old texture.
    if (std::uint32_t(texture.getWidth()) != width || std::uint32_t(texture.getHeight()) != height)
        texture.allocate(int(width), int(height), glInternalFormat);
    return true;
}

std::string Receiver::getName() const {
    return std::string(senderName);
}

} // namespace SpoutLib
