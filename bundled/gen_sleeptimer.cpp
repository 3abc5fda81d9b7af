// Our general-purpose plug-in: a sleep timer. After the chosen time it fades the music out and
// stops, stops, pauses, or fades out and closes the player. It drives the player only through the
// remote interface, from a thread of its own; the configure dialog sets and starts the timer and
// shows how long is left. With "Start with the player" on, the timer starts when the player does.
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "bundled/plugin_config.h"
#include "bundled/plugin_dialog.h"
#include "plugins/plovex_plugin.h"

namespace {

using Clock = std::chrono::steady_clock;

// The configuration file may hold fractions of a minute: the smallest, 0.01, gives 600 ms. The
// largest is 1440 minutes, one day.
constexpr const char* CONFIG_NAME = "gen_sleeptimer";
constexpr double MINUTES_MIN = 0.01, MINUTES_MAX = 24 * 60, MINUTES_DEFAULT = 30;
// How long a fade-out takes before the player may be closed.
constexpr int FADE_WAIT_MS = 5000;

// The values are stored in the configuration and double as the row numbers of the dialog's list,
// so they must stay 0 to 3 in the order of ACTION_NAMES.
enum Action { FADE_AND_STOP = 0, STOP = 1, PAUSE = 2, FADE_AND_CLOSE = 3 };
constexpr const char* ACTION_NAMES[4] = {"Fade out and stop", "Stop", "Pause",
                                         "Fade out and close Plovex"};
constexpr int PLOVEX_COMMAND_EXIT = 40001;

// State shared by the timer thread and the threads that call Start, Configure and Finish. The lock
// guards quit, armed, due and the settings, and a change to quit, armed or due is followed by a
// notify so that Run looks again. The thread member is touched only by Start and Finish, without
// the lock.
struct Timer {
  std::mutex lock;
  std::condition_variable changed;
  std::thread thread;
  bool quit = false;
  bool armed = false;
  Clock::time_point due;
  // Settings, under the lock.
  double minutes = MINUTES_DEFAULT;
  int action = FADE_AND_STOP;
  bool withPlayer = false;
};

Timer g_timer;

// The file is read before the lock is taken. A missing, unreadable or out-of-range number falls
// back to its default: minutes=2000 gives 30, action=7 gives FADE_AND_STOP.
void LoadSettings() {
  const auto v = plovex_bundled::LoadConfig(CONFIG_NAME);
  std::lock_guard<std::mutex> hold(g_timer.lock);
  g_timer.minutes =
      plovex_bundled::ConfigNumber(v, "minutes", MINUTES_DEFAULT, MINUTES_MIN, MINUTES_MAX);
  g_timer.action = static_cast<int>(plovex_bundled::ConfigNumber(v, "action", FADE_AND_STOP, 0, 3));
  g_timer.withPlayer = plovex_bundled::ConfigNumber(v, "startWithPlayer", 0, 0, 1) != 0;
}

// Takes the lock itself, so a caller must not hold it: the mutex is not recursive.
void SaveSettings() {
  std::lock_guard<std::mutex> hold(g_timer.lock);
  plovex_bundled::SaveConfig(CONFIG_NAME, {{"minutes", std::to_string(g_timer.minutes)},
                                           {"action", std::to_string(g_timer.action)},
                                           {"startWithPlayer", g_timer.withPlayer ? "1" : "0"}});
}

void Command(int id) {
  int32_t ignored;
  PlovexRemoteSend(PLOVEX_WM_COMMAND, static_cast<uint64_t>(id), 0, &ignored);
}

// What the timer does when it runs out, on its own thread.
void GoToSleep(int action) {
  int32_t status = 0;
  // When the player does not answer the status request, nothing is sent, not even the command to
  // close.
  if (PlovexRemoteSend(PLOVEX_WM_USER, 0, PLOVEX_REQUEST_STATUS, &status) != 0) return;
  const bool sounding = status == 1;
  switch (action) {
    case STOP:
      // Status 3 still gets a stop, while pausing and fading are asked for only at status 1.
      if (sounding || status == 3) Command(PLOVEX_COMMAND_STOP);
      break;
    case PAUSE:
      if (sounding) Command(PLOVEX_COMMAND_PAUSE);
      break;
    case FADE_AND_CLOSE:
      if (sounding) {
        Command(PLOVEX_COMMAND_FADEOUT);
        std::unique_lock<std::mutex> hold(g_timer.lock);
        // The player may be closing anyway (it then finishes us, which sets quit).
        if (g_timer.changed.wait_for(hold, std::chrono::milliseconds(FADE_WAIT_MS),
                                     [] { return g_timer.quit; }))
          return;
      }
      Command(PLOVEX_COMMAND_EXIT);
      break;
    default:
      if (sounding) Command(PLOVEX_COMMAND_FADEOUT);
      break;
  }
}

// Holds the lock except while waiting and while acting. Each wake-up goes back to the loop's
// tests, so spurious ones do no harm.
void Run() {
  std::unique_lock<std::mutex> hold(g_timer.lock);
  while (!g_timer.quit) {
    if (!g_timer.armed) {
      g_timer.changed.wait(hold);
      continue;
    }
    // The timeout alone does not decide: the timer may have been cancelled or given a later due
    // time before this thread got the lock back. Then the loop simply waits again.
    if (g_timer.changed.wait_until(hold, g_timer.due) == std::cv_status::timeout && g_timer.armed &&
        Clock::now() >= g_timer.due) {
      // Disarmed before the lock is released, so a timer started during GoToSleep stays armed for
      // the next pass.
      g_timer.armed = false;
      const int action = g_timer.action;
      // GoToSleep may take the same lock for its fade wait, so it must not be held here.
      hold.unlock();
      GoToSleep(action);
      hold.lock();
    }
  }
}

// Starting a running timer begins the whole time anew: 30 minutes puts due 1,800,000 ms from now.
// Switching off also sets due, but Run and Left ignore it while armed is false.
void Arm(bool on) {
  {
    std::lock_guard<std::mutex> hold(g_timer.lock);
    g_timer.armed = on;
    g_timer.due =
        Clock::now() + std::chrono::milliseconds(static_cast<int64_t>(g_timer.minutes * 60000.0));
  }
  g_timer.changed.notify_all();
}

// Milliseconds left, or -1 when the timer is not running.
int64_t Left() {
  std::lock_guard<std::mutex> hold(g_timer.lock);
  if (!g_timer.armed) return -1;
  return std::chrono::duration_cast<std::chrono::milliseconds>(g_timer.due - Clock::now()).count();
}

QString LeftText() {
  const int64_t ms = Left();
  if (ms < 0) return "The timer is not running.";
  // Rounded up to whole seconds, so 1 ms left still shows 0:00:01, and 3,660,500 ms shows 1:01:01.
  const int64_t s = (ms + 999) / 1000;
  return QString("Going to sleep in %1:%2:%3")
      .arg(s / 3600)
      .arg((s / 60) % 60, 2, 10, QChar('0'))
      .arg(s % 60, 2, 10, QChar('0'));
}

int Start() {
  LoadSettings();
  bool withPlayer;
  {
    std::lock_guard<std::mutex> hold(g_timer.lock);
    // Cleared before the thread starts, since Finish leaves it set and Run would return at once.
    g_timer.quit = false;
    withPlayer = g_timer.withPlayer;
  }
  g_timer.thread = std::thread(Run);
  // Arm takes the lock, so it is called outside the block above. It need not wait for Run to be
  // waiting, because Run tests armed first.
  if (withPlayer) Arm(true);
  return 0;
}

void Configure() {
  QDialog dialog(plovex_bundled::DialogParent());
  dialog.setWindowTitle("Sleep timer");
  auto* layout = new QVBoxLayout(&dialog);
  auto* form = new QFormLayout;
  layout->addLayout(form);
  auto* minutes = new QDoubleSpinBox;
  minutes->setRange(1, MINUTES_MAX);
  minutes->setDecimals(0);
  // "1 minute", "2 minutes".
  QObject::connect(minutes, &QDoubleSpinBox::valueChanged, minutes,
                   [minutes](double v) { minutes->setSuffix(v == 1 ? " minute" : " minutes"); });
  auto* action = new QComboBox;
  for (const char* name : ACTION_NAMES) action->addItem(name);
  auto* withPlayer = new QCheckBox("Start the timer whenever Plovex starts");
  {
    std::lock_guard<std::mutex> hold(g_timer.lock);
    minutes->setValue(g_timer.minutes);
    // Set by hand because valueChanged stays silent when the stored value is the one the box
    // already holds, such as 1, its minimum.
    minutes->setSuffix(minutes->value() == 1 ? " minute" : " minutes");
    action->setCurrentIndex(g_timer.action);
    withPlayer->setChecked(g_timer.withPlayer);
  }
  form->addRow("Sleep after:", minutes);
  form->addRow("Then:", action);
  form->addRow(withPlayer);
  auto* left = new QLabel(LeftText());
  layout->addWidget(left);
  auto* buttons = new QDialogButtonBox;
  QPushButton* start = buttons->addButton("&Start timer", QDialogButtonBox::AcceptRole);
  QPushButton* cancel = buttons->addButton("&Cancel timer", QDialogButtonBox::ActionRole);
  buttons->addButton(QDialogButtonBox::Close);
  layout->addWidget(buttons);
  // Copies the fields into the settings and releases the lock on return, which SaveSettings and
  // Arm rely on.
  auto keep = [&] {
    std::lock_guard<std::mutex> hold(g_timer.lock);
    g_timer.minutes = minutes->value();
    g_timer.action = action->currentIndex();
    g_timer.withPlayer = withPlayer->isChecked();
  };
  QObject::connect(start, &QPushButton::clicked, &dialog, [&] {
    keep();
    SaveSettings();
    Arm(true);
    left->setText(LeftText());
  });
  QObject::connect(cancel, &QPushButton::clicked, &dialog, [&] {
    Arm(false);
    left->setText(LeftText());
  });
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  QTimer tick;
  QObject::connect(&tick, &QTimer::timeout, left, [&] { left->setText(LeftText()); });
  tick.start(1000);
  plovex_bundled::StyleDialog(&dialog);
  dialog.exec();
  // Closing the dialog also keeps and saves the fields, but a countdown already running keeps its
  // due time.
  keep();
  SaveSettings();
}

void Finish() {
  {
    std::lock_guard<std::mutex> hold(g_timer.lock);
    g_timer.quit = true;
    g_timer.armed = false;
  }
  g_timer.changed.notify_all();
  // Joined after the lock is released, as Run needs it to see quit and leave. The joinable test
  // lets Finish run without a started thread.
  if (g_timer.thread.joinable()) g_timer.thread.join();
}

GeneralPlugin g_plugin = {
    GENERAL_ABI_VERSION, "Plovex sleep timer", Start, Configure, Finish, 0, nullptr};

}  // namespace

PLOVEX_PLUGIN_EXPORT GeneralPlugin* plovexGetGeneralPurposePlugin(void) {
  return &g_plugin;
}
