// The OpenGL backend's image effects: bloom and light shafts as quarter-size passes added back
// onto the camera's picture.
#include "platform/render/gl_internal.h"

namespace engine {

void GlBackend::Impl::ApplyEffects(const CameraRenderData& data, GLuint fbo, const Rect& viewport, int targetW,
                                   int targetH, GLuint colorTex, GLuint depthTex, RenderStats& stats) {
    int vx = static_cast<int>(viewport.x), vy = static_cast<int>(viewport.y);
    int vw = static_cast<int>(viewport.width), vh = static_cast<int>(viewport.height);
    glDisable(GL_SCISSOR_TEST);
    // The passes read the finished picture and write only the small buffers, so they can read
    // the target's own textures; a multisampled target is resolved into a copy first.
    if (!colorTex) {
        if (postSource.width != targetW || postSource.height != targetH) gl::BuildTarget(postSource, targetW, targetH, true, true);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, postSource.fbo);
        GLbitfield what = GL_COLOR_BUFFER_BIT | (data.sunShafts ? GL_DEPTH_BUFFER_BIT : 0);
        glBlitFramebuffer(vx, vy, vx + vw, vy + vh, vx, vy, vx + vw, vy + vh, what, GL_NEAREST);
        colorTex = postSource.color;
        depthTex = postSource.depth;
    }
    int qw = Mathf::Max(vw / 4, 1), qh = Mathf::Max(vh / 4, 1);
    if (quarterA.width != qw || quarterA.height != qh) {
        gl::BuildTarget(quarterA, qw, qh, false, false);
        gl::BuildTarget(quarterB, qw, qh, false, false);
    }
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glBindVertexArray(emptyVao);
    const float rect[4] = {static_cast<float>(vx) / targetW, static_cast<float>(vy) / targetH,
                           static_cast<float>(vw) / targetW, static_cast<float>(vh) / targetH};
    auto pass = [&](gl::Target& into, gl::Program& p, GLuint source) {
        glBindFramebuffer(GL_FRAMEBUFFER, into.fbo);
        glViewport(0, 0, into.width, into.height);
        glUseProgram(p.id);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, source);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        stats.postPasses += 1;
    };
    auto blurTwice = [&](float stepX, float stepY) {
        glUseProgram(blur.id);
        glUniform2f(blur.Loc("uStep"), stepX / qw, 0);
        pass(quarterB, blur, quarterA.color);
        glUniform2f(blur.Loc("uStep"), 0, stepY / qh);
        pass(quarterA, blur, quarterB.color);
    };
    auto composite = [&](Color tint) {
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glViewport(vx, vy, vw, vh);
        glEnable(GL_BLEND);
        glBlendFunc(GL_ONE, GL_ONE);
        glUseProgram(add.id);
        glUniform3f(add.Loc("uTint"), tint.r, tint.g, tint.b);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, quarterA.color);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        glDisable(GL_BLEND);
        stats.postPasses += 1;
    };

    // Both effects read the same finished picture and add their light on top of it.
    if (data.bloom && bright.id && blur.id && add.id) {
        const Bloom& b = *data.bloom;
        glUseProgram(bright.id);
        glUniform4fv(bright.Loc("uSourceRect"), 1, rect);
        glUniform2f(bright.Loc("uTexel"), 1.0f / targetW, 1.0f / targetH);
        glUniform1f(bright.Loc("uThreshold"), Mathf::Clamp01(b.threshold));
        pass(quarterA, bright, colorTex);
        for (int i = 0; i < Mathf::Clamp(b.blurIterations, 1, 8); ++i) blurTwice(b.blurSize, b.blurSize);
        float k = Mathf::Max(b.intensity, 0.0f);
        composite({k, k, k, 1});
    }
    if (data.sunShafts && depthTex && shaftMask.id && radial.id && add.id) {
        const SunShafts& s = *data.sunShafts;
        Vector4 clip = data.projection * data.view * Vector4{data.sunPosition.x, data.sunPosition.y, data.sunPosition.z, 1};
        // A sun behind the camera casts no shafts across the picture.
        if (clip.w > 1e-4f) {
            float sunX = (clip.x / clip.w) * 0.5f + 0.5f, sunY = (clip.y / clip.w) * 0.5f + 0.5f;
            glUseProgram(shaftMask.id);
            glUniform4fv(shaftMask.Loc("uSourceRect"), 1, rect);
            glUniform2f(shaftMask.Loc("uSun"), sunX, sunY);
            glUniform1f(shaftMask.Loc("uAspect"), static_cast<float>(vw) / vh);
            glUniform1f(shaftMask.Loc("uMaxRadius"), Mathf::Max(s.maxRadius, 1e-3f));
            glActiveTexture(GL_TEXTURE1);
            glBindTexture(GL_TEXTURE_2D, depthTex);
            pass(quarterA, shaftMask, colorTex);
            glUseProgram(radial.id);
            glUniform2f(radial.Loc("uSun"), sunX, sunY);
            for (int i = 0; i < 2; ++i) {
                // Each pass reaches further, so two passes cover a long streak with few taps.
                glUseProgram(radial.id);
                glUniform1f(radial.Loc("uRadius"), Mathf::Clamp(s.sunShaftBlurRadius * 0.12f * (i + 1), 0.0f, 1.0f));
                pass(quarterB, radial, quarterA.color);
                glUniform1f(radial.Loc("uRadius"), Mathf::Clamp(s.sunShaftBlurRadius * 0.06f * (i + 1), 0.0f, 1.0f));
                pass(quarterA, radial, quarterB.color);
            }
            Color tint = s.sunColor * Mathf::Max(s.sunShaftIntensity, 0.0f);
            composite(tint);
        }
    }
    // Nothing of the target stays bound for sampling while it is drawn into again.
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, 0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glViewport(vx, vy, vw, vh);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
}

}  // namespace engine
