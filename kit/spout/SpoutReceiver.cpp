#include "SpoutReceiver.h"

#include <GL/glew.h>

#include <cstdio>
#include <cstring>

namespace {

// Unpack state that an upload changes, saved and put back around it.
struct UnpackScope {
  GLint rowLength = 0, skipRows = 0, skipPixels = 0, alignment = 4, buffer = 0;
  UnpackScope() {
    glGetIntegerv(GL_UNPACK_ROW_LENGTH, &rowLength);
    glGetIntegerv(GL_UNPACK_SKIP_ROWS, &skipRows);
    glGetIntegerv(GL_UNPACK_SKIP_PIXELS, &skipPixels);
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    glGetIntegerv(GL_PIXEL_UNPACK_BUFFER_BINDING, &buffer);
    // A bound unpack buffer would turn our pointer into an offset into it.
    if (buffer) glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  }
  ~UnpackScope() {
    glPixelStorei(GL_UNPACK_ROW_LENGTH, rowLength);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, skipRows);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, skipPixels);
    glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
    if (buffer) glBindBuffer(GL_PIXEL_UNPACK_BUFFER, GLuint(buffer));
  }
};

// Turns the rows of a frame upside down in place.
void flipRows(unsigned char* pixels, unsigned int w, unsigned int h) {
  const std::size_t row = std::size_t(w) * 4;
  std::vector<unsigned char> spare(row);
  for (unsigned int top = 0, bottom = h - 1; top < bottom; ++top, --bottom) {
    std::memcpy(spare.data(), pixels + row * top, row);
    std::memcpy(pixels + row * top, pixels + row * bottom, row);
    std::memcpy(pixels + row * bottom, spare.data(), row);
  }
}

}  // namespace

SpoutReceiver::SpoutReceiver() : SpoutReceiver(spout::kDefaultSpace) {}

SpoutReceiver::SpoutReceiver(std::string receiverSpace) : space(receiverSpace), connection(std::move(receiverSpace)) {}

SpoutReceiver::~SpoutReceiver() { ReleaseReceiver(); }

bool SpoutReceiver::CreateReceiver(char* name, unsigned int& width, unsigned int& height, bool useActive) {
  const std::string requested = (useActive || !name) ? std::string() : std::string(name);
  written = Written();
  frameNew = false;
  if (!connection.open(requested)) return false;
  // A sender that has published nothing yet has no frame to show: not connected until it has.
  if (connection.latestFrame() == 0) {
    connection.close();
    return false;
  }
  if (name) {
    const std::string& connected = connection.name();
    std::memcpy(name, connected.c_str(), connected.size() + 1);  // at most 255 bytes and the NUL
  }
  width = connection.width();
  height = connection.height();
  return true;
}

bool SpoutReceiver::ReceiveTexture(char*, unsigned int& width, unsigned int& height, unsigned int textureId,
                                   unsigned int textureTarget, bool invert, unsigned int) {
  frameNew = false;
  if (!connection.refresh()) return false;
  width = connection.width();
  height = connection.height();
  if (textureId == 0) return true;
  GLenum bindingQuery = 0;
  if (textureTarget == GL_TEXTURE_2D) bindingQuery = GL_TEXTURE_BINDING_2D;
  else if (textureTarget == GL_TEXTURE_RECTANGLE) bindingQuery = GL_TEXTURE_BINDING_RECTANGLE;
  else return false;

  GLint previous = 0;
  glGetIntegerv(bindingQuery, &previous);
  glBindTexture(textureTarget, textureId);
  GLint textureWidth = 0, textureHeight = 0;
  glGetTexLevelParameteriv(textureTarget, 0, GL_TEXTURE_WIDTH, &textureWidth);
  glGetTexLevelParameteriv(textureTarget, 0, GL_TEXTURE_HEIGHT, &textureHeight);
  bool connected = true;
  Written next{connection.serial(), connection.latestFrame(), textureId, textureTarget, invert};
  // The texture already holds the newest frame: nothing to write.
  const bool unchanged = next == written;
  if (!unchanged && GLint(width) == textureWidth && GLint(height) == textureHeight) {
    UnpackScope unpack;
    // The frame comes as a private copy, checked untorn before it is handed over.
    const bool got = connection.read(
        [&](unsigned char* pixels, unsigned int w, unsigned int h) {
          if (invert) flipRows(pixels, w, h);
          upload(pixels, w, h, textureTarget);
        },
        &next.frame);
    if (got) {
      written = next;
      frameNew = true;
    }
    // No frame yet, or a slot that stayed busy, is a frame to skip; a closed connection is a lost sender.
    connected = got || connection.isOpen();
  }
  glBindTexture(textureTarget, GLuint(previous));
  return connected;
}

void SpoutReceiver::upload(const unsigned char* pixels, unsigned int w, unsigned int h, unsigned int target) {
  glTexSubImage2D(target, 0, 0, 0, GLsizei(w), GLsizei(h), GL_RGBA, GL_UNSIGNED_BYTE, pixels);
}

void SpoutReceiver::ReleaseReceiver() {
  connection.close();
  written = Written();
  frameNew = false;
}

bool SpoutReceiver::SelectSenderPanel(const char* message) {
  if (message && *message) std::printf("%s\n", message);
  std::vector<spout::SenderInfo> senders = GetSenderList();
  std::printf("Spout senders (%zu):\n", senders.size());
  for (const spout::SenderInfo& sender : senders)
    std::printf("  '%s' %ux%u\n", spout::printableName(sender.name).c_str(), sender.width, sender.height);
  std::fflush(stdout);
  return true;
}

std::vector<spout::SenderInfo> SpoutReceiver::GetSenderList() const {
  return spout::listSenders(space);
}
