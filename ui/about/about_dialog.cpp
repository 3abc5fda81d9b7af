/*
 * Builds the six-tab About window and runs it as a modal dialog. AboutDialog() creates an
 * AboutSheet on the stack, and its constructor fills a tab widget from page builders that each
 * return a new QWidget without a parent; addTab() then gives the page its owner. The builders
 * share small helpers for pictures and wrapped text, and ResourceText() supplies the two long
 * texts. The shared dialog style goes on once the tabs and the button row exist.
 */
#include "ui/about/about_dialog.h"

#include <QDialogButtonBox>
#include <QFile>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "about/web_addresses.h"
#include "engine/engine_shell.h"
#include "ui/dialogs/dialog_style.h"
#include "ui/preferences/property_sheet_qt.h"

namespace plovex {

namespace {

constexpr const char* RELEASE_DATE = "December 2026";

// A text of the program's resources, read on first use and kept for the run.
const QString& ResourceText(const char* name) {
  // There are two slots: the name "decoder" selects the first and any other name the second, so a
  // third text needs a slot of its own. Both live until the program ends, which keeps the returned
  // reference valid.
  static QString decoder, tips;
  QString& text = std::string_view(name) == "decoder" ? decoder : tips;
  // An empty slot counts as not read yet, so a file that failed to open is tried again at the next
  // call; the caller gets an empty string meanwhile.
  if (text.isEmpty()) {
    QFile f(QString(":/about/%1.txt").arg(name));
    if (f.open(QIODevice::ReadOnly)) text = QString::fromUtf8(f.readAll());
  }
  return text;
}

QLabel* Picture(const char* resource, int scale = 1) {
  auto* l = new QLabel;
  QPixmap p(resource);
  // FastTransformation takes the nearest pixel, so at scale 2 a 32 by 32 icon becomes 64 by 64
  // with hard 2 by 2 blocks instead of blurred edges.
  if (scale > 1) p = p.scaled(p.size() * scale, Qt::KeepAspectRatio, Qt::FastTransformation);
  l->setPixmap(p);
  l->setAlignment(Qt::AlignCenter);
  return l;
}

// The label keeps QLabel's automatic text format, so a text with bold tags is shown as rich text
// and one without tags as plain text.
QLabel* Words(const QString& text) {
  auto* l = new QLabel(text);
  l->setWordWrap(true);
  l->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  return l;
}

QWidget* TitlePage() {
  auto* page = new QWidget;
  auto* v = new QVBoxLayout(page);
  v->addWidget(Picture(":/skin/109.png"));
  auto* name = Words(QString("<b>%1</b>").arg(PRODUCT_NAME));
  QFont f = name->font();
  // Scaled from the label's own font, so the heading follows the desktop's size: 10 points become
  // 16.
  f.setPointSizeF(f.pointSizeF() * 1.6);
  name->setFont(f);
  v->addWidget(name);
  v->addWidget(Words(QString("Version %1, %2").arg(VERSION_TEXT, RELEASE_DATE)));
  auto* icons = new QHBoxLayout;
  icons->addStretch(1);
  icons->addWidget(Picture(":/skin/icon_102.png"));
  icons->addWidget(Picture(":/skin/icon_131.png"));
  icons->addStretch(1);
  v->addLayout(icons);
  auto* visit = new QHBoxLayout;
  visit->addStretch(1);
  visit->addWidget(new QLabel("Visit "));
  auto* link = new LinkButton("the Plovex home page", HOME_PAGE_ADDRESS);
  link->setObjectName("homeLink");
  visit->addWidget(link);
  visit->addWidget(new QLabel("for updates."));
  visit->addStretch(1);
  v->addLayout(visit);
  v->addStretch(1);
  return page;
}

QWidget* CreditsPage() {
  auto* page = new QWidget;
  auto* v = new QVBoxLayout(page);
  auto* pictures = new QHBoxLayout;
  pictures->addWidget(Picture(":/skin/icon_162.png", 2));
  pictures->addWidget(Picture(":/skin/icon_178.png", 2));
  v->addLayout(pictures);
  v->addWidget(Words(
      "<b>Plovex</b> was written from scratch by the Plovex developers: the MPEG audio decoder, "
      "the playback engine, the playlist and its editor, the equalizer, the visualization, the "
      "plug-in host, the skin and every picture in it."));
  v->addWidget(Words(
      "<b>Thanks to</b> the MPEG audio group for ISO/IEC 11172-3 and ISO/IEC 13818-3 and their "
      "conformance streams, the Qt project for the windows, the ALSA project for the sound, "
      "freedesktop.org for the desktop conventions, and Debian for the machine it was built on."));
  v->addWidget(Words("Greetings to everyone who still keeps a folder full of MP3 files."));
  v->addStretch(1);
  return page;
}

QWidget* MakersPage() {
  auto* page = new QWidget;
  auto* v = new QVBoxLayout(page);
  v->addWidget(Picture(":/skin/icon_102.png", 2));
  v->addWidget(Words(
      "The Plovex developers make small programs that do one thing well and start at once. "
      "Plovex is written in C++ for Linux, with nothing borrowed: every line, every picture and "
      "every text of it was made here."));
  auto* h = new QHBoxLayout;
  h->addStretch(1);
  auto* link = new LinkButton("Visit the makers of Plovex", MAKERS_ADDRESS);
  link->setObjectName("makersLink");
  h->addWidget(link);
  h->addStretch(1);
  v->addLayout(h);
  v->addStretch(1);
  return page;
}

QWidget* TextPage(const char* intro, const char* resource, const char* name) {
  auto* page = new QWidget;
  auto* v = new QVBoxLayout(page);
  auto* l = new QLabel(intro);
  l->setWordWrap(true);
  v->addWidget(l);
  auto* edit = new QPlainTextEdit;
  edit->setObjectName(name);
  edit->setReadOnly(true);
  // Set as plain text, so characters that look like markup in the resource are shown as they are.
  edit->setPlainText(ResourceText(resource));
  v->addWidget(edit, 1);
  return page;
}

QWidget* LinksPage() {
  auto* page = new QWidget;
  auto* v = new QVBoxLayout(page);
  QGroupBox* group = nullptr;
  QVBoxLayout* groupLayout = nullptr;
  const char* groupName = nullptr;
  for (const WebLink& link : ABOUT_LINKS) {
    // A box starts whenever the group differs from the previous link's, so ABOUT_LINKS has to keep
    // the links of one group side by side: groups A, A, B give two boxes, but A, B, A give three.
    // On the first pass groupName is null, which ensures groupLayout is set before it is used
    // below.
    if (!groupName || std::string_view(groupName) != link.group) {
      groupName = link.group;
      group = new QGroupBox(link.group);
      groupLayout = new QVBoxLayout(group);
      v->addWidget(group);
    }
    auto* button = new LinkButton(link.label, link.address);
    groupLayout->addWidget(button, 0, Qt::AlignLeft);
  }
  v->addStretch(1);
  return page;
}

}  // namespace

AboutSheet::AboutSheet(QWidget* owner) : QDialog(owner) {
  setWindowTitle("About Plovex");
  auto* v = new QVBoxLayout(this);
  tabs_ = new QTabWidget;
  tabs_->setUsesScrollButtons(false);  // every page title in view
  tabs_->addTab(TitlePage(), PRODUCT_NAME);
  tabs_->addTab(CreditsPage(), "Credits");
  tabs_->addTab(MakersPage(), "Makers");
  tabs_->addTab(TextPage("The decoding engine was written for Plovex from the ISO/IEC MPEG audio "
                         "standards.",
                         "decoder", "decoderCredits"),
                "Decoder");
  tabs_->addTab(TextPage("Below is a list of tips that can make your Plovex experience easier and "
                         "more enjoyable!",
                         "tips", "tips"),
                "Tips");
  tabs_->addTab(LinksPage(), "Links");
  v->addWidget(tabs_);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  v->addWidget(buttons);
  tabs_->setCurrentIndex(0);
  // With the tabs and the button row in place, the walk over the children reaches them at once;
  // widgets added later are caught when the window next shows or lays itself out.
  ApplyDialogStyle(*this);
  StyleSheetPages(*tabs_);
}

void AboutDialog(QWidget* owner) {
  static AboutSheet* showing = nullptr;  // asked again while it shows: it comes to the front
  if (showing) {
    showing->raise();
    showing->activateWindow();
    return;
  }
  AboutSheet sheet(owner);
  // exec() runs its own event loop, so another request can arrive before it returns, and this
  // pointer is how that call finds the open sheet. The sheet lives on the stack, so the pointer
  // has to be cleared before the function ends.
  showing = &sheet;
  sheet.exec();
  showing = nullptr;
}

}  // namespace plovex
