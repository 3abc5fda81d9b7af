// The playlist editor on long lists: opening it, the Sort menu's commands and the list refilled
// and painted afterwards, selecting everything, removing half. Each figure is the command plus the
// repaint of the window (the lines in view made and drawn). Runs on the offscreen platform unless
// QT_QPA_PLATFORM says otherwise (for example xcb under Xvfb).
#include "playlist/playlist.h"
#include "settings/settings.h"
#include "ui/editor/playlist_editor_window.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QListView>
#include <QWidget>

#include <cstdlib>
#include <string>

namespace plovex {
namespace {

void Fill(int n) {
  PlaylistClear();
  for (int i = 0; i < n; ++i) {
    const int k = (i * 7919) % n;  // titles and names out of order
    PlaylistAppend("/music/Artist " + std::to_string(k % 997) + "/Album " + std::to_string(k % 31) +
                       "/Track " + std::to_string(k) + ".mp3",
                   "Artist " + std::to_string(k % 997) + " - Track " + std::to_string(k),
                   120 + k % 300);
  }
  PlaylistSetCurrent(n / 2);
}

void Paint() {
  QApplication::processEvents();
  if (QWidget* w = EditorWindow()) w->repaint();
}

void BM_EditorOpen(benchmark::State& state) {
  Fill(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    ToggleEditor();
    Paint();
    state.PauseTiming();
    ToggleEditor();
    QApplication::processEvents();
    state.ResumeTiming();
  }
}

// One command of the editor on an open editor, with the list refilled and painted; prepare runs
// before each command, untimed.
template <typename Prepare>
void RunCommand(benchmark::State& state, int id, Prepare prepare) {
  Fill(static_cast<int>(state.range(0)));
  ToggleEditor();
  Paint();
  for (auto _ : state) {
    state.PauseTiming();
    prepare();
    state.ResumeTiming();
    EditorCommand(id);
    Paint();
  }
  ToggleEditor();
  QApplication::processEvents();
}

void Nothing() {}
void Shuffle() {
  PlaylistRandomize();
}

void BM_EditorReverse(benchmark::State& state) {
  RunCommand(state, EDITOR_REVERSE, Nothing);
}
void BM_EditorRandomize(benchmark::State& state) {
  RunCommand(state, EDITOR_RANDOMIZE, Nothing);
}
void BM_EditorSortByTitle(benchmark::State& state) {
  RunCommand(state, EDITOR_SORT_TITLE, Shuffle);
}
void BM_EditorSortByFilename(benchmark::State& state) {
  RunCommand(state, EDITOR_SORT_FILENAME, Shuffle);
}
void BM_EditorSortByPath(benchmark::State& state) {
  RunCommand(state, EDITOR_SORT_PATH, Shuffle);
}
void BM_EditorSelectAll(benchmark::State& state) {
  RunCommand(state, EDITOR_SELECT_ALL, [] { EditorCommand(EDITOR_UNSELECT_ALL); });
}
// Every other line selected (50,000 separate runs for 100,000 lines).
void SelectEveryOther(int n) {
  EditorCommand(EDITOR_UNSELECT_ALL);
  auto* list = EditorWindow()->findChild<QListView*>();
  QItemSelection s;
  for (int i = 0; i < n; i += 2) s.select(list->model()->index(i, 0), list->model()->index(i, 0));
  list->selectionModel()->select(s, QItemSelectionModel::Select);
}

void BM_EditorRemoveHalf(benchmark::State& state) {
  RunCommand(state, EDITOR_REMOVE_SELECTED, [&state] {
    Fill(static_cast<int>(state.range(0)));
    EditorRefill();
    SelectEveryOther(static_cast<int>(state.range(0)));
  });
}
void BM_EditorMoveHalfDown(benchmark::State& state) {
  RunCommand(state, EDITOR_MOVE_DOWN,
             [&state] { SelectEveryOther(static_cast<int>(state.range(0))); });
}
void BM_EditorInvertHalf(benchmark::State& state) {
  RunCommand(state, EDITOR_INVERT_SELECTION,
             [&state] { SelectEveryOther(static_cast<int>(state.range(0))); });
}

constexpr int N = 100000;
BENCHMARK(BM_EditorOpen)->Arg(N)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EditorReverse)->Arg(N)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EditorRandomize)->Arg(N)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EditorSortByTitle)->Arg(N)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EditorSortByFilename)->Arg(N)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EditorSortByPath)->Arg(N)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EditorSelectAll)->Arg(N)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EditorRemoveHalf)->Arg(N)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_EditorMoveHalfDown)->Arg(N)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_EditorInvertHalf)->Arg(N)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace plovex

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  plovex::settings = plovex::DefaultSettings();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
