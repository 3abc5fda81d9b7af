// The playlist editor window: a QMainWindow whose central widget lays its controls out by the
// offsets they had in the window's design, paints the time text and the grip, and shows the list
// through a model that reads the playlist line by line as the view scrolls.
#include "ui/editor/playlist_editor_window.h"

#include "platform/seam.h"
#include "playlist/playlist.h"
#include "playlist/playlist_add.h"
#include "playlist/playlist_editor.h"
#include "settings/settings.h"
#include "ui/dialogs/dialog_style.h"
#include "ui/editor/playlist_files_dialog.h"
#include "ui/eq/eq_window.h"
#include "ui/main/window_docking.h"

#include <QAbstractListModel>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QKeySequence>
#include <QListView>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QMoveEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollBar>
#include <QUrl>
#include <QWindow>

#include <vector>

namespace plovex {

namespace {

// A static inside the function is built on first use, so the host can be set or asked for without
// depending on the order in which files initialize their globals.
Seam<EditorHost, SilentEditorHost>& TheHost() {
  static Seam<EditorHost, SilentEditorHost> seam;
  return seam;
}
// The name of the last playlist loaded or saved here, which a quick save is tried with. It
// outlives the window, so reopening the editor keeps it; EDITOR_CLEAR empties it,
// EDITOR_REMOVE_ALL does not.
std::string rememberedName;

constexpr const char* EDITOR_TITLE = "Plovex Playlist Editor";

// The window's design: the central area's size and its controls' places in it. On every resize the
// controls keep their left edges and their distances from the bottom, the grip its distances from
// the right and the bottom, and the list its left and top and its right and bottom margins.
constexpr int DESIGN_WIDTH = 440, DESIGN_HEIGHT = 280;
constexpr QRect DESIGN_LIST(4, 4, 432, 244);
constexpr QRect DESIGN_MOVER(4, 252, 14, 24);
constexpr QRect DESIGN_ADD(22, 253, 72, 22);
constexpr QRect DESIGN_REMOVE(98, 253, 80, 22);
constexpr QRect DESIGN_TIME(184, 257, 238, 14);
constexpr QRect DESIGN_GRIP(426, 266, 14, 14);
constexpr int MIN_WIDTH = 300, MIN_HEIGHT = 120;

// The mover: a small scroll bar kept at the middle of its range; its arrows are the moves.
constexpr int MOVER_RANGE = 50, MOVER_MIDDLE = 25;

struct Layout {
  int listRight, listBottom;                                                       // margins
  int moverLeft, moverUp, addLeft, addUp, removeLeft, removeUp, timeLeft, timeUp;  // from bottom
  int gripRight, gripBottom;
};
// Turns the design's positions into distances from the edges. The list's right margin is 440 - (4
// + 432) = 4 and its bottom margin 280 - (4 + 244) = 32; the mover's top lies 280 - 252 = 28 above
// the bottom, so in an area 400 high it is placed at 372.
constexpr Layout LAYOUT{
    DESIGN_WIDTH - (DESIGN_LIST.x() + DESIGN_LIST.width()),
    DESIGN_HEIGHT - (DESIGN_LIST.y() + DESIGN_LIST.height()),
    DESIGN_MOVER.x(),
    DESIGN_HEIGHT - DESIGN_MOVER.y(),
    DESIGN_ADD.x(),
    DESIGN_HEIGHT - DESIGN_ADD.y(),
    DESIGN_REMOVE.x(),
    DESIGN_HEIGHT - DESIGN_REMOVE.y(),
    DESIGN_TIME.x(),
    DESIGN_HEIGHT - DESIGN_TIME.y(),
    DESIGN_WIDTH - DESIGN_GRIP.x(),
    DESIGN_HEIGHT - DESIGN_GRIP.y(),
};

// The lines of the list, read from the playlist when the view asks for them. shown is the number
// of lines the view knows about, so that lines added behind its back can be inserted.
class EditorListModel : public QAbstractListModel {
 public:
  // Answers with shown_ and not with the playlist's own count, because a view must see its row
  // count change only between the model's begin and end calls.
  int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : shown_; }
  QVariant data(const QModelIndex& index, int role) const override {
    if (role != Qt::DisplayRole || !index.isValid()) return {};
    std::string line;
    // Between a removal and the following Reset, shown_ can exceed the playlist's count; an entry
    // that cannot be read is simply left blank.
    if (PlaylistGetEntryLine(index.row(), nullptr, &line) != 0) return {};
    return QString::fromStdString(line);
  }
  void Reset() {
    beginResetModel();
    shown_ = PlaylistCount();
    endResetModel();
  }
  // Tells the view about lines appended since the last call, keeping its selection and scroll
  // position, which Reset would lose. With 10 shown and 13 in the playlist, rows 10 to 12 are
  // inserted. It compares counts alone, so after reordering or replacing lines Reset is needed
  // instead.
  void InsertNew() {
    const int count = PlaylistCount();
    if (count < shown_) return Reset();
    if (count == shown_) return;
    beginInsertRows(QModelIndex(), shown_, count - 1);
    shown_ = count;
    endInsertRows();
  }
  void LinesChanged(int first, int last) {
    // An empty playlist arrives here as 0 and -1 and is ignored. The playlist may also be longer
    // than what the view knows, so the end is cut to the last shown row.
    if (first > last || first >= shown_) return;
    emit dataChanged(index(first), index(std::min(last, shown_ - 1)));
  }

 private:
  int shown_ = 0;
};

class EditorWindowWidget;
// Null while no editor is open. Being a QPointer it also clears itself when the window is
// destroyed, so code that ran a modal dialog can test it afterwards.
QPointer<EditorWindowWidget> editor;

// The central area: lays the controls out, paints the time text and the grip, and starts the
// window's resizing from the grip.
class EditorClient : public QWidget {
 public:
  explicit EditorClient(QWidget* parent) : QWidget(parent) {
    // Without tracking, move events arrive only while a button is held, and the cursor would not
    // change over the grip.
    setMouseTracking(true);
    setAutoFillBackground(true);
  }
  // BuildControls fills in these four. They must be set before the first resize event, since
  // resizeEvent uses them unchecked.
  QListView* list = nullptr;
  QScrollBar* mover = nullptr;
  QPushButton* add = nullptr;
  QPushButton* remove = nullptr;
  QString timeText;
  QRect timeRect, gripRect;

 protected:
  void resizeEvent(QResizeEvent*) override {
    // Updates stay off while the controls move, so the area is painted once at the end and not
    // after each move.
    setUpdatesEnabled(false);
    const int w = width(), h = height();
    // In an area smaller than the margins the size would turn negative, hence the lower limit of
    // 0.
    list->setGeometry(DESIGN_LIST.x(), DESIGN_LIST.y(),
                      std::max(0, w - LAYOUT.listRight - DESIGN_LIST.x()),
                      std::max(0, h - LAYOUT.listBottom - DESIGN_LIST.y()));
    mover->setGeometry(LAYOUT.moverLeft, h - LAYOUT.moverUp, DESIGN_MOVER.width(),
                       DESIGN_MOVER.height());
    add->setGeometry(LAYOUT.addLeft, h - LAYOUT.addUp, DESIGN_ADD.width(), DESIGN_ADD.height());
    remove->setGeometry(LAYOUT.removeLeft, h - LAYOUT.removeUp, DESIGN_REMOVE.width(),
                        DESIGN_REMOVE.height());
    timeRect = QRect(LAYOUT.timeLeft, h - LAYOUT.timeUp, DESIGN_TIME.width(), DESIGN_TIME.height());
    gripRect = QRect(w - LAYOUT.gripRight, h - LAYOUT.gripBottom, DESIGN_GRIP.width(),
                     DESIGN_GRIP.height());
    setUpdatesEnabled(true);
    update();
  }
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    const bool skinned = settings.skinnedDialogs != 0;
    p.fillRect(timeRect, skinned ? DialogColors::Background() : QApplication::palette().window());
    p.setPen(skinned ? DialogColors::LightText()
                     : QApplication::palette().color(QPalette::WindowText));
    p.drawText(timeRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, timeText);
    // The grip: diagonals from the bottom edge to the right edge (taken one pixel further
    // right), 4 pixels apart.
    p.setPen(DialogColors::LightText());
    const int left = gripRect.left(), top = gripRect.top();
    const int right = gripRect.left() + gripRect.width(), bottom = gripRect.bottom();
    // At the design size the grip starts at 426, 266, with right 440 and bottom 279. x takes the
    // values 426, 430 and 434, giving three lines; at 438 only 2 pixels are left and the loop
    // ends.
    for (int x = left, y = top; right - x > 4; x += 4, y += 4) p.drawLine(x, bottom, right, y);
  }
  void mousePressEvent(QMouseEvent* e) override {
    if (e->button() != Qt::LeftButton || !OnGrip(e->position().toPoint())) return;
    // The window manager resizes from the bottom-right corner; where it cannot, the window
    // follows the mouse itself.
    QWindow* handle = window()->windowHandle();
    if (handle && handle->startSystemResize(Qt::BottomEdge | Qt::RightEdge)) return;
    dragging_ = true;
    // Global coordinates and the starting size are kept, so each move computes the size from the
    // start of the drag and errors do not add up.
    dragStart_ = e->globalPosition().toPoint();
    startSize_ = window()->size();
  }
  void mouseMoveEvent(QMouseEvent* e) override {
    if (dragging_) {
      QPoint d = e->globalPosition().toPoint() - dragStart_;
      window()->resize(startSize_ + QSize(d.x(), d.y()));
      return;
    }
    setCursor(OnGrip(e->position().toPoint()) ? Qt::SizeFDiagCursor : Qt::ArrowCursor);
  }
  void mouseReleaseEvent(QMouseEvent*) override { dragging_ = false; }

 private:
  // The grip sits in the corner of this widget, so its width and height serve as the right and
  // bottom edges of the test.
  bool OnGrip(QPoint p) const {
    return EditorGripHit(p.x(), p.y(), gripRect.x(), gripRect.y(), width(), height());
  }
  bool dragging_ = false;
  QPoint dragStart_;
  QSize startSize_;
};

class EditorWindowWidget : public QMainWindow {
 public:
  // Qt::Window keeps the editor a top-level window even when it has a parent.
  explicit EditorWindowWidget(QWidget* parent) : QMainWindow(parent, Qt::Window) {
    setAttribute(Qt::WA_DeleteOnClose);
    setAcceptDrops(true);
    setWindowTitle(EDITOR_TITLE);
    client_ = new EditorClient(this);
    setCentralWidget(client_);
    BuildMenus();
    BuildControls();
    BuildKeys();
    // Comes after the menus and controls are built, as ApplyDialogStyle expects.
    ApplyDialogStyle(*this);
    setMinimumSize(MIN_WIDTH, MIN_HEIGHT);
    // The design size is that of the central area, so the menu bar's height is added; its size
    // hint is right only once the menus exist.
    resize(DESIGN_WIDTH, DESIGN_HEIGHT + menuBar()->sizeHint().height());
  }

  EditorListModel model;
  QListView* List() { return client_->list; }
  QAction* tagsAction = nullptr;

  // Gives one flag per playlist entry, not per shown row. Entries the view does not know yet stay
  // 0, and rows past the end of a shortened playlist are skipped.
  LineSelection Selection() const {
    LineSelection s(PlaylistCount(), 0);
    for (const QItemSelectionRange& r : client_->list->selectionModel()->selection())
      for (int row = r.top(); row <= r.bottom() && row < static_cast<int>(s.size()); ++row)
        s[row] = 1;
    return s;
  }
  void SetSelection(const LineSelection& s) {
    QItemSelection selection;
    // The flags may be longer or shorter than the list on screen; only rows that both have can be
    // selected.
    const int n = std::min<int>(static_cast<int>(s.size()), model.rowCount(QModelIndex()));
    for (int i = 0; i < n;) {
      if (!s[i]) {
        ++i;
        continue;
      }
      // Joins neighbouring flags into one range: 0 1 1 0 1 becomes the ranges 1 to 2 and 4 to 4,
      // far fewer than one per line for a large block.
      int j = i;
      while (j + 1 < n && s[j + 1]) ++j;
      selection.select(model.index(i), model.index(j));
      i = j + 1;
    }
    // Cleared first, then selected: the selection model compares an old and a new selection
    // range by range, which for thousands of separate runs on both sides takes seconds.
    QItemSelectionModel* selected = client_->list->selectionModel();
    // Both calls can emit selectionChanged, which runs EditorRecomputeTime.
    selected->clearSelection();
    selected->select(selection, QItemSelectionModel::Select);
  }
  void SetTimeText(const std::string& text) {
    client_->timeText = QString::fromStdString(text);
    client_->update(client_->timeRect);
  }
  QString TimeText() const { return client_->timeText; }
  // While a long add runs: the count so far in the time text, painted at once.
  void ShowProgress(int count) {
    client_->timeText = QString("Adding files: %1 entries").arg(count);
    // update() would wait for the event loop, which the running add may not reach for a while;
    // repaint() paints before it returns.
    client_->repaint(client_->timeRect);
  }

 protected:
  void closeEvent(QCloseEvent* e) override {
    e->accept();
    Forget();
  }
  void moveEvent(QMoveEvent* e) override {
    QMainWindow::moveEvent(e);
    // Moves before the window is visible are not recorded; OpenEditor stores the place it settles
    // on itself.
    if (!isVisible()) return;
    settings.editorX = x();
    settings.editorY = y();
  }
  void resizeEvent(QResizeEvent* e) override {
    QMainWindow::resizeEvent(e);
    // Without this test the constructor's design size could replace the saved size before
    // OpenEditor has applied it.
    if (!isVisible()) return;
    settings.editorWidth = width();
    settings.editorHeight = height();
  }
  void dragEnterEvent(QDragEnterEvent* e) override {
    if (e->mimeData()->hasUrls()) e->acceptProposedAction();
  }
  void dropEvent(QDropEvent* e) override {
    std::vector<std::string> names;
    for (const QUrl& u : e->mimeData()->urls())
      names.push_back((u.isLocalFile() ? u.toLocalFile() : u.toString()).toStdString());
    // By now the names are copied out and the drop is answered, so the adding below, which can
    // take long, no longer needs the event.
    e->acceptProposedAction();
    for (const std::string& n : names) {
      PlaylistAddAny(n, 1, true);
      if (PlaylistAddStopped()) break;  // stopped: the names after it are left out
    }
    model.InsertNew();
    EditorRecomputeTime();
  }

 private:
  // Closing: the editor is gone for the rest of the player.
  void Forget() {
    // The pointer and the setting are cleared before the host is told, so that a host asking
    // EditorIsOpen or reading editorShown during ShownChanged finds the editor closed. The
    // comparison keeps a closing window from clearing a pointer to another one.
    if (editor == this) editor = nullptr;
    settings.editorShown = 0;
    TheHost().Get().ShownChanged();
  }

  // The part of text after the tab is only shown beside the item; the working shortcuts are the
  // actions BuildKeys makes.
  QAction* Command(QMenu* menu, const char* text, int id) {
    QAction* a = menu->addAction(QString::fromUtf8(text));
    connect(a, &QAction::triggered, this, [id] { EditorCommand(id); });
    return a;
  }

  void BuildMenus() {
    QMenu* file = menuBar()->addMenu("&File");
    Command(file, "&Clear\tCtrl+N", EDITOR_CLEAR);
    Command(file, "&Load playlist...\tCtrl+O", EDITOR_LOAD);
    Command(file, "&Save playlist\tCtrl+S", EDITOR_SAVE);
    file->addSeparator();
    Command(file, "&Close\tEscape", EDITOR_CLOSE);
    QMenu* edit = menuBar()->addMenu("Edi&t");
    Command(edit, "&Select all\tCtrl+A", EDITOR_SELECT_ALL);
    Command(edit, "&Invert selection", EDITOR_INVERT_SELECTION);
    Command(edit, "&Unselect all", EDITOR_UNSELECT_ALL);
    edit->addSeparator();
    tagsAction = Command(edit, "ID&3 Tags...\tAlt+3", EDITOR_TAGS);
    // The host can be replaced at run time, so it is asked each time the menu opens.
    connect(edit, &QMenu::aboutToShow, this,
            [this] { tagsAction->setEnabled(TheHost().Get().HasTagEditor()); });
    QMenu* sort = menuBar()->addMenu("&Sort");
    Command(sort, "by &Title", EDITOR_SORT_TITLE);
    Command(sort, "by &Filename", EDITOR_SORT_FILENAME);
    Command(sort, "by &Path and Filename", EDITOR_SORT_PATH);
    sort->addSeparator();
    Command(sort, "&Randomize\tCtrl+Z", EDITOR_RANDOMIZE);
    Command(sort, "R&everse\tCtrl+R", EDITOR_REVERSE);
    // This menu and the next are not in the menu bar; the buttons below the list pop them up.
    addMenu_ = new QMenu(this);
    Command(addMenu_, "&File(s)...\tInsert", EDITOR_ADD_FILES);
    Command(addMenu_, "&Directory...\tShift+Insert", EDITOR_ADD_DIRECTORY);
    Command(addMenu_, "&Location...\tCtrl+Insert", EDITOR_ADD_LOCATION);
    removeMenu_ = new QMenu(this);
    Command(removeMenu_, "&Selected\tDelete", EDITOR_REMOVE_SELECTED);
    Command(removeMenu_, "All &but selected\tCtrl+Delete", EDITOR_REMOVE_UNSELECTED);
    Command(removeMenu_, "All\tCtrl+Shift+Delete", EDITOR_REMOVE_ALL);
  }

  void BuildControls() {
    auto* list = new QListView(client_);
    // Has to come before the connection to selectionModel() below, because setModel gives the view
    // a new selection model.
    list->setModel(&model);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->setUniformItemSizes(true);
    list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setTextElideMode(Qt::ElideRight);
    connect(list->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [] { EditorRecomputeTime(); });
    connect(list, &QListView::doubleClicked, this, [] { EditorCommand(EDITOR_PLAY_SELECTED); });
    client_->list = list;
    auto* mover = new QScrollBar(Qt::Vertical, client_);
    mover->setObjectName("mover");
    mover->setRange(0, MOVER_RANGE);
    mover->setValue(MOVER_MIDDLE);
    mover->setFocusPolicy(Qt::NoFocus);
    connect(mover, &QScrollBar::actionTriggered, this, [mover](int action) {
      // At this signal the slider position has moved but the value has not followed yet. Putting
      // the position back to 25 keeps the mover from reaching an end, where an arrow would stop
      // working. Other actions, such as dragging the slider, just snap back.
      mover->setSliderPosition(MOVER_MIDDLE);
      if (action == QAbstractSlider::SliderSingleStepSub ||
          action == QAbstractSlider::SliderPageStepSub)
        EditorCommand(EDITOR_MOVE_UP);
      else if (action == QAbstractSlider::SliderSingleStepAdd ||
               action == QAbstractSlider::SliderPageStepAdd)
        EditorCommand(EDITOR_MOVE_DOWN);
    });
    client_->mover = mover;
    client_->add = new QPushButton("&Add...", client_);
    client_->remove = new QPushButton("&Remove...", client_);
    // With TabFocus a click on a button leaves the keyboard focus where it was, so the list keeps
    // it.
    client_->add->setFocusPolicy(Qt::TabFocus);
    client_->remove->setFocusPolicy(Qt::TabFocus);
    connect(client_->add, &QPushButton::clicked, this, [this] { Popup(addMenu_, client_->add); });
    connect(client_->remove, &QPushButton::clicked, this,
            [this] { Popup(removeMenu_, client_->remove); });
  }

  void Popup(QMenu* menu, QPushButton* button) {
    // exec returns after the menu has closed; a chosen item has then already been sent on to
    // EditorCommand.
    menu->exec(button->mapToGlobal(QPoint(0, 0)));
    button->setDown(false);
  }

  void BuildKeys() {
    struct Key {
      QKeySequence keys;
      int id;
    };
    // Return and Enter are separate keys to Qt, the main one and the one on the keypad, so both
    // are listed for playing.
    const Key keys[] = {
        {QKeySequence(Qt::ALT | Qt::Key_3), EDITOR_TAGS},
        {QKeySequence(Qt::CTRL | Qt::Key_A), EDITOR_SELECT_ALL},
        {QKeySequence(Qt::CTRL | Qt::Key_N), EDITOR_CLEAR},
        {QKeySequence(Qt::CTRL | Qt::Key_O), EDITOR_LOAD},
        {QKeySequence(Qt::CTRL | Qt::Key_R), EDITOR_REVERSE},
        {QKeySequence(Qt::CTRL | Qt::Key_S), EDITOR_QUICK_SAVE},
        {QKeySequence(Qt::CTRL | Qt::Key_Z), EDITOR_RANDOMIZE},
        {QKeySequence(Qt::Key_Delete), EDITOR_REMOVE_SELECTED},
        {QKeySequence(Qt::CTRL | Qt::Key_Delete), EDITOR_REMOVE_UNSELECTED},
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Delete), EDITOR_REMOVE_ALL},
        {QKeySequence(Qt::Key_Insert), EDITOR_ADD_FILES},
        {QKeySequence(Qt::SHIFT | Qt::Key_Insert), EDITOR_ADD_DIRECTORY},
        {QKeySequence(Qt::CTRL | Qt::Key_Insert), EDITOR_ADD_LOCATION},
        {QKeySequence(Qt::Key_Return), EDITOR_PLAY_SELECTED},
        {QKeySequence(Qt::Key_Enter), EDITOR_PLAY_SELECTED},
        {QKeySequence(Qt::ALT | Qt::Key_Up), EDITOR_MOVE_UP},
        {QKeySequence(Qt::ALT | Qt::Key_Down), EDITOR_MOVE_DOWN},
        {QKeySequence(Qt::Key_Escape), EDITOR_CLOSE},
    };
    for (const Key& k : keys) {
      auto* a = new QAction(this);
      a->setShortcut(k.keys);
      // The shortcut works whichever widget of the window has the focus.
      a->setShortcutContext(Qt::WindowShortcut);
      // Copies the id, because keys is a local array that is gone by the time a key is pressed.
      connect(a, &QAction::triggered, this, [id = k.id] { EditorCommand(id); });
      addAction(a);
    }
  }

  EditorClient* client_ = nullptr;
  QMenu* addMenu_ = nullptr;
  QMenu* removeMenu_ = nullptr;
};

// Creation: the window at its saved place and size, the lines, the current entry selected.
void OpenEditor() {
  if (editor) return;
  QWidget* parent = settings.mainIsParent ? TheHost().Get().MainWindow() : nullptr;
  auto* w = new EditorWindowWidget(parent);
  // Set before the window is sized and shown, so that the editor functions reached by its events
  // and by the host find it.
  editor = w;
  // A negative saved size means none is stored yet; the window then keeps its design size and that
  // is written to the settings.
  if (settings.editorWidth < 0 || settings.editorHeight < 0) {
    settings.editorWidth = w->width();
    settings.editorHeight = w->height();
  }
  w->resize(settings.editorWidth, settings.editorHeight);
  const QPoint place = PlaceOrDocked(settings.editorX, settings.editorY, EqWindowWidget());
  w->move(place);
  // PlaceOrDocked may return another place than the saved one, so the result is stored, as
  // moveEvent ignores moves of a hidden window.
  settings.editorX = place.x();
  settings.editorY = place.y();
  w->setAttribute(Qt::WA_ShowWithoutActivating);
  w->show();
  // Suppressed for the first show only; the window is then raised and activated explicitly, and
  // later shows activate it as usual.
  w->setAttribute(Qt::WA_ShowWithoutActivating, false);
  w->raise();
  w->activateWindow();
  // Set before ShownChanged, because the main window's host reads this setting to learn the new
  // state.
  settings.editorShown = 1;
  TheHost().Get().ShownChanged();
  EditorRefill();
}

// Plays the first selected line; with nothing selected it does nothing. The entry is made current
// first, since the title and the playback both go by the current entry.
void PlaySelected() {
  LineSelection s = editor->Selection();
  for (size_t i = 0; i < s.size(); ++i) {
    if (!s[i]) continue;
    PlaylistSetCurrent(static_cast<int32_t>(i));
    TheHost().Get().RefreshTitle();
    TheHost().Get().PlayCurrent();
    return;
  }
}

void RemoveAll() {
  PlaylistClear();
  PlaylistShuffleStep(0);
  editor->model.Reset();
  EditorRecomputeTime();
}

void Remove(bool removeSelected) {
  // Read before the model's reset, which clears the view's selection; SetSelection puts the flags
  // back afterwards and ignores any past the last row.
  LineSelection s = editor->Selection();
  EditorRemoveLines(s, removeSelected);
  editor->model.Reset();
  editor->SetSelection(s);
  EditorRecomputeTime();
}

void Move(bool up) {
  LineSelection s = editor->Selection();
  const int32_t count = PlaylistCount();
  // Nothing was moved, so neither the lines nor the selection need touching.
  if (!(up ? EditorMoveUp(s) : EditorMoveDown(s))) return;
  // Only the lines between the first and the last selected one changed.
  int first = 0, last = count - 1;
  while (first < count && !s[first]) ++first;
  while (last >= 0 && !s[last]) --last;
  editor->model.LinesChanged(std::max(0, first - 1), std::min(count - 1, last + 1));
  editor->SetSelection(s);
  QModelIndex focus = editor->model.index(up ? first : last);
  // NoUpdate moves the keyboard position without disturbing the selection just restored. It goes
  // to the leading end of the block, the first line going up and the last going down, so repeated
  // moves keep that end in view.
  editor->List()->selectionModel()->setCurrentIndex(focus, QItemSelectionModel::NoUpdate);
  editor->List()->scrollTo(focus);
}

void Load() {
  std::string name = LoadPlaylistDialog(editor);
  // An empty name means nothing was loaded. The editor itself can have been closed while the
  // dialog ran, so the pointer is tested before the window is used.
  if (name.empty() || !editor) return;
  rememberedName = name;
  EditorResetTitle();
  // Done before EditorRefill, which selects and scrolls to the current entry.
  PlaylistSetCurrent(0);
  if (settings.shuffle) PlaylistShuffleStep(-100000);
  EditorRefill();
  TheHost().Get().RefreshTitle();
}

void Save() {
  std::string name = SavePlaylistDialog(editor);
  if (name.empty()) return;
  rememberedName = name;
  EditorResetTitle();
}

void AddDirectory() {
  QString dir = QFileDialog::getExistingDirectory(editor, "Select a directory:", QString(),
                                                  QFileDialog::ShowDirsOnly);
  // Handles cancelling and, as in Load, an editor closed while the dialog was up.
  if (dir.isEmpty() || !editor) return;
  PlaylistAddDirectory(dir.toStdString());
  EditorRefill();
}

void EditTags() {
  // The callbacks are plain functions that capture nothing, so the owner travels through the
  // context pointer. walk is a local and lasts just for this call.
  struct Walk {
    QWidget* owner;
  } walk{editor};
  EditorEditTags(
      editor->Selection(),
      [](void* context, const std::string& file) {
        return TheHost().Get().EditTag(static_cast<Walk*>(context)->owner, file);
      },
      [](void*, int32_t index) {
        // The editor can be closed while a tag dialog is open, so it is tested for each file.
        if (editor) editor->model.LinesChanged(index, index);
      },
      &walk);
}

}  // namespace

void SetEditorHost(EditorHost* h) {
  TheHost().Set(h);
}

void ToggleEditor() {
  if (editor) {
    editor->close();
    return;
  }
  OpenEditor();
  // Applied after opening, when EditorWindow has a window to give; closing needs no such step
  // here.
  TheHost().Get().ApplyWindowModes();
}

bool EditorIsOpen() {
  return editor != nullptr;
}

QWidget* EditorWindow() {
  return editor.data();
}

// Carries out one command from a menu, key, button or the mover. Returns 1 when the id was handled
// and 0 when it is unknown or no editor is open.
int EditorCommand(int id) {
  if (!editor) return 0;
  switch (id) {
    case EDITOR_CLOSE:
      // The command comes from an action or key of the very window to be closed, so closing waits
      // until that event has been dealt with. The window may have gone by another way in the
      // meantime, hence the second test.
      QMetaObject::invokeMethod(
          editor,
          [] {
            if (editor) editor->close();
          },
          Qt::QueuedConnection);
      break;
    case EDITOR_PLAY_SELECTED:
      PlaySelected();
      break;
    case EDITOR_ADD_FILES:
      TheHost().Get().AddFiles(editor);
      // The host runs a modal dialog during which the editor can be closed. When the dialog added
      // nothing, the counts are equal and InsertNew does nothing.
      if (editor) editor->model.InsertNew();
      EditorRecomputeTime();
      break;
    case EDITOR_ADD_DIRECTORY:
      AddDirectory();
      EditorRecomputeTime();
      break;
    case EDITOR_ADD_LOCATION:
      TheHost().Get().AddLocation(editor);
      if (editor) editor->model.InsertNew();
      EditorRecomputeTime();
      break;
    case EDITOR_REMOVE_SELECTED:
    case EDITOR_REMOVE_UNSELECTED:
      Remove(id == EDITOR_REMOVE_SELECTED);
      break;
    case EDITOR_CLEAR:
      // The list starts afresh without a name; EDITOR_REMOVE_ALL below empties the list but keeps
      // the name for the next quick save.
      rememberedName.clear();
      RemoveAll();
      break;
    case EDITOR_REMOVE_ALL:
      RemoveAll();
      break;
    case EDITOR_LOAD:
      Load();
      break;
    case EDITOR_QUICK_SAVE:
      // Falls back to asking for a name when the quick save reports failure; EDITOR_SAVE asks each
      // time.
      if (!EditorQuickSave(rememberedName)) Save();
      break;
    case EDITOR_SAVE:
      Save();
      break;
    case EDITOR_SELECT_ALL:
      editor->List()->selectAll();
      EditorRecomputeTime();
      break;
    case EDITOR_INVERT_SELECTION: {
      LineSelection s = editor->Selection();
      // Selection has a flag for each entry, so inverting them covers the whole list, including
      // lines scrolled out of view.
      for (auto& f : s) f = !f;
      editor->SetSelection(s);
      EditorRecomputeTime();
      break;
    }
    case EDITOR_UNSELECT_ALL:
      editor->List()->clearSelection();
      EditorRecomputeTime();
      break;
    case EDITOR_TAGS:
      if (TheHost().Get().HasTagEditor()) EditTags();
      break;
    case EDITOR_SORT_TITLE:
    case EDITOR_SORT_FILENAME:
    case EDITOR_SORT_PATH:
      PlaylistSort(id == EDITOR_SORT_TITLE      ? SORT_BY_TITLE
                   : id == EDITOR_SORT_FILENAME ? SORT_BY_FILENAME
                                                : SORT_BY_PATH);
      // Sorting leaves the count unchanged, which InsertNew would take for no change, so the view
      // is refilled as a whole. The same holds for randomizing and reversing.
      EditorRefill();
      break;
    case EDITOR_RANDOMIZE:
      PlaylistRandomize();
      EditorRefill();
      break;
    case EDITOR_REVERSE:
      PlaylistReverse();
      EditorRefill();
      break;
    case EDITOR_MOVE_UP:
    case EDITOR_MOVE_DOWN:
      Move(id == EDITOR_MOVE_UP);
      break;
    default:
      return 0;
  }
  return 1;
}

// Rebuilds the view after the list was reordered or replaced. The old selection is lost and the
// current entry is selected instead; an empty list has none, but its time text is still renewed.
void EditorRefill() {
  if (!editor) return;
  EditorResetTitle();
  editor->model.Reset();
  if (PlaylistCount() > 0) EditorShowEntry(PlaylistMoveCurrent(0));
  EditorRecomputeTime();
}

void EditorInsertNewLines() {
  if (!editor) return;
  editor->model.InsertNew();
  EditorRecomputeTime();
}

void EditorRedrawLines() {
  if (editor) editor->model.LinesChanged(0, PlaylistCount() - 1);
}

void EditorShowEntry(int32_t index) {
  if (!editor) return;
  // Lines added since the last update must be known to the model first, or index() would give an
  // invalid index for a new entry.
  editor->model.InsertNew();
  if (index >= 0 && index < PlaylistCount()) {
    editor->model.LinesChanged(index, index);
    QModelIndex line = editor->model.index(index);
    // ClearAndSelect leaves this entry as the sole selected line.
    editor->List()->selectionModel()->setCurrentIndex(line, QItemSelectionModel::ClearAndSelect);
    editor->List()->scrollTo(line);
  }
  EditorRecomputeTime();
}

void EditorResetTitle() {
  if (editor) editor->setWindowTitle(EDITOR_TITLE);
}

void EditorRecomputeTime() {
  // Runs after changes of the lines or the selection. The text is made from the selection flags,
  // and with the editor closed nothing happens.
  if (editor) editor->SetTimeText(EditorTimeLine(editor->Selection()));
}

std::string EditorTimeText() {
  return editor ? editor->TimeText().toStdString() : std::string();
}

void EditorShowAddProgress(int32_t count) {
  if (editor) editor->ShowProgress(count);
}

bool EditorGripHit(int x, int y, int gx, int gy, int wr, int wb) {
  // The active part is the triangle below the grip's diagonal, widened by 2. In an area of 440 by
  // 280 with the grip at 426, 266 the limit is (14 + 14) / 2 + 2 = 16: the point 432, 272 lies 8 +
  // 8 = 16 from the corner and hits, 431, 272 gives 17 and misses.
  return x > gx && y > gy && (wr - x) + (wb - y) <= ((wr - gx) + (wb - gy)) / 2 + 2;
}

// A reference to the live string, so its content changes with the next load, save or clear; copy
// it to keep it.
const std::string& EditorRememberedName() {
  return rememberedName;
}

}  // namespace plovex
