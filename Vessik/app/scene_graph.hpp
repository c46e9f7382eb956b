#pragma once
// Which renderer Qt Quick draws the windows with. Through OpenGL each frame is the whole window
// drawn again; that is nothing for a GPU, but where OpenGL is only a software rasterizer (no GPU:
// a virtual machine, a virtual or remote X display) it is a core's work per frame, even for a
// breath at rest. Qt Quick's software renderer repaints only what changed, so it takes over there.

#include <QString>

namespace vessik::app {

/// Whether an OpenGL renderer string (GL_RENDERER) names a rasterizer running on the CPU.
bool softwareRasterizer(const QString& renderer);

/// Chooses Qt Quick's software renderer when OpenGL cannot be had or only rasterizes on the CPU;
/// the user's QT_QUICK_BACKEND or QSG_RHI_BACKEND, and a platform without OpenGL, are left alone.
/// Call after the application object is made and before the first window.
void chooseSceneGraph();

}  // namespace vessik::app
