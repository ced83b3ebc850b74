// The texture set over real GL textures: wrappers share the GL texture of what they copy and
// keep it alive as long as any copy holds it.
#include "qzTextureSet.h"

#include "qzGLTest.h"

namespace {

// Allocation needs the GL context that the qzGLTest fixture provides.
ofTexture allocated() {
    ofTexture t;
    t.allocate(4, 4);
    return t;
}

GLuint idOf(const ofTexture& t) {
    return t.getTextureData().textureID;
}

class TextureSetGL : public qzGLTest {};

} // namespace

TEST_F(TextureSetGL, AddSharesTheGLTexture) {
    const ofTexture texture = allocated();
    qzTextureSet set;
    set.add(texture);
    ASSERT_EQ(set.size(), 1);
    EXPECT_EQ(idOf(set.get(0)->getTexture()), idOf(texture));
    // Two holders: the local texture and the wrapper's copy of it, which share one GL texture.
    EXPECT_EQ(texture.getUseCount(), 2);
    EXPECT_NO_GL_ERROR();
}

TEST_F(TextureSetGL, ClearReleasesTheCopiesButSharedTexturesSurvive) {
    ofTexture first = allocated();
    const GLuint id = idOf(first);
    qzTextureSet set;
    set.add(first);
    const qzTextureSet renderers = set;
    // Three holders: first, set's wrapper, and the wrapper in the copy renderers.
    EXPECT_EQ(first.getUseCount(), 3);

    set.clear();
    const ofTexture second = allocated();
    set.add(second);
    ASSERT_EQ(set.size(), 1);
    EXPECT_EQ(idOf(set.get(0)->getTexture()), idOf(second));
    // clear dropped only set's wrapper, so first is again held twice.
    EXPECT_EQ(first.getUseCount(), 2);

    // Clearing first releases only its own hold; renderers keeps the GL texture alive.
    first.clear();
    ASSERT_EQ(renderers.size(), 1);
    EXPECT_EQ(idOf(renderers.get(0)->getTexture()), id);
    EXPECT_TRUE(renderers.get(0)->getTexture().isAllocated());
    EXPECT_EQ(glIsTexture(id), GL_TRUE);
    EXPECT_NO_GL_ERROR();
}

TEST_F(TextureSetGL, CopyOutlivesItsSource) {
    GLuint id = 0;
    qzTextureSet copy;
    {
        qzTextureSet source;
        source.add(allocated());
        id = idOf(source.get(0)->getTexture());
        copy = source;
        EXPECT_NE(copy.get(0), source.get(0));
        EXPECT_EQ(idOf(copy.get(0)->getTexture()), id);
    }
    // Once source is gone, the copy's wrapper is the only holder.
    EXPECT_EQ(copy.get(0)->getTexture().getUseCount(), 1);
    EXPECT_EQ(glIsTexture(id), GL_TRUE);
    copy.clear();
    // Dropping the last holder deletes the GL texture.
    EXPECT_EQ(glIsTexture(id), GL_FALSE);
    EXPECT_NO_GL_ERROR();
}
