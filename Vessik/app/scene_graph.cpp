#include "Vessik/app/scene_graph.hpp"

#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QQuickWindow>
#include <algorithm>
#include <array>
#include <cctype>
#include <string>

#include "engine/core/log.hpp"

namespace vessik::app {

bool softwareRasterizer(std::string_view renderer) {
  std::string lower(renderer);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  // Mesa's llvmpipe, softpipe and swrast, and the "Software Rasterizer" of older Mesa and others.
  constexpr std::array kNames{"llvmpipe", "softpipe", "swrast", "software rasterizer"};
  return std::any_of(kNames.begin(), kNames.end(),
                     [&](const char* name) { return lower.find(name) != std::string::npos; });
}

QString chooseSceneGraph() {
  if (!qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND") ||
      !qEnvironmentVariableIsEmpty("QSG_RHI_BACKEND")) {
    return {};
  }
  const QString platform = QGuiApplication::platformName();
  // Offscreen has no OpenGL of its own and Qt Quick already draws in software there.
  if (platform != "xcb" && !platform.startsWith("wayland")) return {};

  QOffscreenSurface surface;
  surface.create();
  QOpenGLContext context;
  QString renderer;
  if (context.create() && context.makeCurrent(&surface)) {
    const auto* name = context.functions()->glGetString(GL_RENDERER);
    renderer = name ? QString::fromLatin1(reinterpret_cast<const char*>(name)) : QString();
    context.doneCurrent();
  }
  if (renderer.isEmpty()) {
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    logLine("no OpenGL here: the windows are drawn by Qt Quick's software renderer");
  } else if (softwareRasterizer(renderer.toStdString())) {
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    logLine("OpenGL here is " + renderer.toStdString() +
            ", on the CPU: the windows are drawn by Qt Quick's software renderer, which repaints "
            "only what changes");
  }
  return renderer;
}

}  // namespace vessik::app
