#include "render/gl/GLStateCache.h"
#include "support/HeadlessGLFixture.h"

#include <GLES/gl.h>

#include <cstdint>
#include <vector>

namespace Mox {
namespace {

GLint Integer(GLenum name)
{
    GLint value = -1;
    glGetIntegerv(name, &value);
    return value;
}

GLint EnvOf(GLenum name)
{
    GLint value = -1;
    glGetTexEnviv(GL_TEXTURE_ENV, name, &value);
    return value;
}

const void* PointerOf(GLenum name)
{
    void* pointer = nullptr;
    glGetPointerv(name, &pointer);
    return pointer;
}

class GLStateCacheTest : public HeadlessGLFixture
{
protected:
    void SetUp() override
    {
        HeadlessGLFixture::SetUp();
        glGenTextures(2, textures);
    }

    void TearDown() override { glDeleteTextures(2, textures); }

    GLuint textures[2] = {};
    GLStateCache cache;
};

// Every call made through the shadow leaves GL as the plain call would, on the unit it
// was meant for, also where one unit's setting equals what the other unit holds.
TEST_F(GLStateCacheTest, CallsLeaveTheStateThePlainCallsWould)
{
    const std::vector<uint8_t> vertices(64);
    cache.BeginPasses();
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE(round); // the second round repeats every call: all may be skipped
        GLStateCache::ActiveTexture(&cache, GL_TEXTURE1);
        GLStateCache::BindTexture2D(&cache, textures[1]);
        GLStateCache::EnableTexture2D(&cache);
        GLStateCache::TexEnvi(&cache, GL_TEXTURE_ENV_MODE, GL_COMBINE);
        GLStateCache::TexEnvi(&cache, GL_COMBINE_RGB, GL_MODULATE);
        GLStateCache::ActiveTexture(&cache, GL_TEXTURE0);
        GLStateCache::BindTexture2D(&cache, textures[0]);
        GLStateCache::DisableTexture2D(&cache);
        GLStateCache::TexEnvi(&cache, GL_TEXTURE_ENV_MODE, GL_REPLACE);

        GLStateCache::ClientActiveTexture(&cache, GL_TEXTURE1);
        GLStateCache::EnableClientState(&cache, GL_TEXTURE_COORD_ARRAY);
        GLStateCache::TexCoordPointer(&cache, 2, GL_SHORT, 12, vertices.data() + 8);
        GLStateCache::ClientActiveTexture(&cache, GL_TEXTURE0);
        GLStateCache::DisableClientState(&cache, GL_TEXTURE_COORD_ARRAY);
        GLStateCache::TexCoordPointer(&cache, 2, GL_FLOAT, 16, vertices.data() + 4);
        GLStateCache::EnableClientState(&cache, GL_VERTEX_ARRAY);
        GLStateCache::VertexPointer(&cache, 3, GL_FLOAT, 20, vertices.data());
        GLStateCache::DisableClientState(&cache, GL_COLOR_ARRAY);
        GLStateCache::MatrixMode(&cache, GL_TEXTURE);

        EXPECT_EQ(Integer(GL_ACTIVE_TEXTURE), GL_TEXTURE0);
        EXPECT_EQ(Integer(GL_TEXTURE_BINDING_2D), GLint(textures[0]));
        EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
        EXPECT_EQ(EnvOf(GL_TEXTURE_ENV_MODE), GL_REPLACE);
        EXPECT_EQ(Integer(GL_MATRIX_MODE), GL_TEXTURE);
        EXPECT_EQ(Integer(GL_CLIENT_ACTIVE_TEXTURE), GL_TEXTURE0);
        EXPECT_FALSE(glIsEnabled(GL_TEXTURE_COORD_ARRAY));
        EXPECT_EQ(Integer(GL_TEXTURE_COORD_ARRAY_TYPE), GL_FLOAT);
        EXPECT_EQ(Integer(GL_TEXTURE_COORD_ARRAY_STRIDE), 16);
        EXPECT_EQ(PointerOf(GL_TEXTURE_COORD_ARRAY_POINTER), vertices.data() + 4);
        EXPECT_TRUE(glIsEnabled(GL_VERTEX_ARRAY));
        EXPECT_EQ(PointerOf(GL_VERTEX_ARRAY_POINTER), vertices.data());
        EXPECT_FALSE(glIsEnabled(GL_COLOR_ARRAY));

        glActiveTexture(GL_TEXTURE1);
        glClientActiveTexture(GL_TEXTURE1);
        EXPECT_EQ(Integer(GL_TEXTURE_BINDING_2D), GLint(textures[1]));
        EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
        EXPECT_EQ(EnvOf(GL_TEXTURE_ENV_MODE), GL_COMBINE);
        EXPECT_EQ(EnvOf(GL_COMBINE_RGB), GL_MODULATE);
        EXPECT_TRUE(glIsEnabled(GL_TEXTURE_COORD_ARRAY));
        EXPECT_EQ(Integer(GL_TEXTURE_COORD_ARRAY_TYPE), GL_SHORT);
        EXPECT_EQ(PointerOf(GL_TEXTURE_COORD_ARRAY_POINTER), vertices.data() + 8);
        // Put back as the shadow knows it.
        glActiveTexture(GL_TEXTURE0);
        glClientActiveTexture(GL_TEXTURE0);
    }
}

// While the passes draw, a setting already in force is not made again: a change made
// behind the shadow's back shows it. Before and after the passes, and after Forget,
// every call reaches GL.
TEST_F(GLStateCacheTest, OnlyThePassesSkipSettingsInForce)
{
    auto bindFirstAfterSecondBehindTheBack = [this] {
        GLStateCache::BindTexture2D(&cache, textures[0]);
        glBindTexture(GL_TEXTURE_2D, textures[1]);
        GLStateCache::BindTexture2D(&cache, textures[0]);
        return Integer(GL_TEXTURE_BINDING_2D);
    };
    glActiveTexture(GL_TEXTURE0);
    EXPECT_EQ(bindFirstAfterSecondBehindTheBack(), GLint(textures[0]));

    cache.BeginPasses();
    GLStateCache::ActiveTexture(&cache, GL_TEXTURE0);
    EXPECT_EQ(bindFirstAfterSecondBehindTheBack(), GLint(textures[1]));
    cache.Forget();
    GLStateCache::ActiveTexture(&cache, GL_TEXTURE0);
    GLStateCache::BindTexture2D(&cache, textures[0]);
    EXPECT_EQ(Integer(GL_TEXTURE_BINDING_2D), GLint(textures[0]));

    GLStateCache::MatrixMode(&cache, GL_PROJECTION);
    glMatrixMode(GL_MODELVIEW);
    GLStateCache::MatrixMode(&cache, GL_PROJECTION);
    EXPECT_EQ(Integer(GL_MATRIX_MODE), GL_MODELVIEW);

    // A new pass run starts from nothing known.
    cache.BeginPasses();
    GLStateCache::MatrixMode(&cache, GL_PROJECTION);
    EXPECT_EQ(Integer(GL_MATRIX_MODE), GL_PROJECTION);
    cache.EndPasses();

    glActiveTexture(GL_TEXTURE0);
    EXPECT_EQ(bindFirstAfterSecondBehindTheBack(), GLint(textures[0]));
}

// An object with no cache calls GL every time, also while some cache shadows.
TEST_F(GLStateCacheTest, WithoutACacheEveryCallIsMade)
{
    cache.BeginPasses();
    glActiveTexture(GL_TEXTURE0);
    GLStateCache::BindTexture2D(nullptr, textures[0]);
    glBindTexture(GL_TEXTURE_2D, textures[1]);
    GLStateCache::BindTexture2D(nullptr, textures[0]);
    EXPECT_EQ(Integer(GL_TEXTURE_BINDING_2D), GLint(textures[0]));
}

} // namespace
} // namespace Mox
