/*
 * Decides for the whole process whether Qt Quick draws in software. chooseSceneGraph makes a
 * throwaway OpenGL context on an offscreen surface, reads its renderer string and hands it to
 * softwareRasterizer. A name that isn't a known CPU rasterizer leaves Qt's own choice in place; a
 * CPU rasterizer, or no name at all, selects the software renderer.
 */
#include "Vessik/app/scene_graph.hpp"

#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QQuickWindow>
#include <string>

#include "engine/core/log.hpp"

namespace vessik::app {

bool softwareRasterizer(const QString& renderer) {
  // Mesa's llvmpipe, softpipe and swrast, and the "Software Rasterizer" of older Mesa and others.
  for (const char* name : {"llvmpipe", "softpipe", "swrast", "software rasterizer"}) {
    // Part of the string is enough, since drivers add details: "llvmpipe (LLVM, 256 bits)"
    // matches.
    if (renderer.contains(QLatin1String(name), Qt::CaseInsensitive)) return true;
  }
  return false;
}

void chooseSceneGraph() {
  if (!qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND") ||
      !qEnvironmentVariableIsEmpty("QSG_RHI_BACKEND")) {
    return;
  }
  const QString platform = QGuiApplication::platformName();
  // Offscreen has no OpenGL of its own and Qt Quick already draws in software there.
  if (platform != "xcb" && !platform.startsWith("wayland")) return;

  QOffscreenSurface surface;
  surface.create();
  QOpenGLContext context;
  // Stays empty when the context can't be created, can't be made current or gives no name; all
  // three count as no OpenGL below.
  QString renderer;
  if (context.create() && context.makeCurrent(&surface)) {
    const auto* name = context.functions()->glGetString(GL_RENDERER);
    if (name) renderer = QString::fromLatin1(reinterpret_cast<const char*>(name));
    context.doneCurrent();
  }
  if (!renderer.isEmpty() && !softwareRasterizer(renderer)) return;
  QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
  logLine(renderer.isEmpty()
              ? std::string("no OpenGL here: the windows are drawn by Qt Quick's software renderer")
              : "OpenGL here is " + renderer.toStdString() +
                    ", on the CPU: the windows are drawn by Qt Quick's software renderer, which "
                    "repaints only what changes");
}

}  // namespace vessik::app
