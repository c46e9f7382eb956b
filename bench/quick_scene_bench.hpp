#pragma once
// Frame benchmarks of QML scenes in the software renderer, offscreen: a scene made from QML text
// and shown in the process's one window, the first frame of a scene made afresh each round, and
// the main.

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QVariantMap>
#include <memory>

#include "look/picture_pieces.hpp"

namespace vessik::bench {

/// The window every scene is shown in, one for the process as the app shows its screens in its
/// one main window: a frame then paints into a backing store it already has. Made and destroyed
/// by runQuickBenchmarks.
inline QQuickWindow*& stageWindow() {
  static QQuickWindow* window = nullptr;
  return window;
}

struct QuickScene {
  QQmlEngine engine;
  std::unique_ptr<QQuickItem> item;
  QQuickWindow& window = *stageWindow();

  /// Makes the scene from qml with these initial properties and shows it at size; false when it
  /// does not load. Nothing is drawn yet.
  bool make(const char* qml, QSize size, const QVariantMap& initial = {}) {
    engine.addImportPath("qrc:/qt/qml");
    QQmlComponent component(&engine);
    component.setData(qml, QUrl());
    item.reset(qobject_cast<QQuickItem*>(component.createWithInitialProperties(initial)));
    if (!item) return false;
    item->setParentItem(window.contentItem());
    window.resize(size);
    window.show();
    return true;
  }
};

/// Whether a first frame finds the pictures that items alike share already made (by the rounds
/// before) or makes them, as the first frame of a window in a process does.
enum class SharedPictures { cold, kept };

/// Times the first frame of a scene that make() gives afresh each round (null: it did not load).
template <class Make>
void firstFrames(benchmark::State& state, Make make, SharedPictures shared = SharedPictures::cold) {
  for (auto _ : state) {
    state.PauseTiming();
    auto scene = make();
    if (!scene) {
      state.SkipWithError("the scene did not load");
      return;
    }
    if (shared == SharedPictures::cold) vessik::app::dropSharedPictures();
    state.ResumeTiming();
    benchmark::DoNotOptimize(scene->window.grabWindow());
    state.PauseTiming();
    scene.reset();
    state.ResumeTiming();
  }
}

/// The first frames of Scene (a QuickScene with a make() of its own), made afresh each round.
template <class Scene>
void firstFramesOf(benchmark::State& state, SharedPictures shared = SharedPictures::cold) {
  firstFrames(
      state,
      [] {
        auto scene = std::make_unique<Scene>();
        return scene->make() ? std::move(scene) : nullptr;
      },
      shared);
}

/// Times the frame after step(scene, n) changes Scene, once drawn, for n = 1, 2, ...
template <class Scene, class Step>
void framesAfter(benchmark::State& state, Step step) {
  Scene scene;
  if (!scene.make()) {
    state.SkipWithError("the scene did not load");
    return;
  }
  (void)scene.window.grabWindow();
  int n = 0;
  for (auto _ : state) {
    step(scene, ++n);
    benchmark::DoNotOptimize(scene.window.grabWindow());
  }
}

inline int runQuickBenchmarks(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  qputenv("QT_QUICK_BACKEND", "software");
  QGuiApplication app(argc, argv);
  auto window = std::make_unique<QQuickWindow>();
  stageWindow() = window.get();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  stageWindow() = nullptr;
  window.reset();
  benchmark::Shutdown();
  return 0;
}

}  // namespace vessik::bench
