#include "InfoWindow.h"

#include <QHideEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QShowEvent>
#include <QWindow>

#include "ScreenFit.h"
#include "TaskbarHint.h"
#include "WindowFont.h"

namespace lexidrift {

TfrmInfo* frmInfo = nullptr;

namespace {

constexpr char kShowDocumentation[] = "Documentation";
constexpr char kShowTerms[] = "Terms Of Use";

// Each line ends with a line break, so the last, empty line is followed by one too.
QString JoinLines(std::initializer_list<const char*> lines) {
  QString text;
  for (const char* line : lines) text += QString::fromUtf8(line) + u'\n';
  return text;
}

QString AboutText() {
  return JoinLines({
      "Lexidrift",
      "",
      "Version " LEXIDRIFT_VERSION ", written and maintained by the Lexidrift developers.",
      "",
      "Funding: the work on Lexidrift received no specific grant.",
      "",
      "Contact: please send questions and reports of problems to the Lexidrift issue tracker.",
      "",
      "Terms of Use",
      "",
      "This program may be shared freely, but it may not be changed. Its authors are not "
      "responsible for any loss arising from its use.",
  });
}

// The lines end exactly as given: three with a trailing space, "easily." followed by two.
QString DocumentationText() {
  return JoinLines({
      "Documentation",
      "",
      "The measures follow Covington, M. A. and McFall, J. D.: Cutting the Gordian Knot: The "
      "Moving-Average Type-Token Ratio (MATTR).",
      "Journal of Quantitative Linguistics, 2010.",
      "",
      "",
      "A) Input",
      "",
      "1) Choose the text(s) you want to explore. Use multiple selection if you want to add "
      "more than one text.",
      "2) Specify the lag size: the number of words in each window.",
      "3) Specify the type of the text(s) in the combobox.",
      "4) Specify the case sensitivity.",
      "5) Press the \"Process\" button.",
      "",
      "",
      "B) Processing",
      "Please be patient when exploring long texts (a progress window shows the file being read "
      "and the whole run; Cancel stops it, leaving every text's reports whole or untouched).",
      "",
      "",
      "C) Output",
      "",
      "Output files are created and saved in the same folder as the input files. It contains "
      "LXTYPE ",
      "(YourInput_100_LXTYPE.txt), and LXTYPED (YourInput_100_LXTYPEDist.txt) in ",
      "the format suitable for further processing, for example MATTR can be computed easily.  "
      "Hapax-token ratio is ",
      "being computed as well (YourInput_100_LXHAPX.txt and YourInput_100_LXHAPXDist.txt).",
      "Here 100 stands for the lag size as typed, and YourInput for the input's path without its "
      "last four characters (\".txt\"). With \"Growth curve\" checked, "
      "YourInput_100_LXGROWTH.txt holds the types after each token.",
      "",
      "",
      "D) Results",
      "",
      "After \"Done!\" the Results window (also the \"Results\" button) lists the texts with "
      "their lag size, windows, tokens, types and the lexical-diversity measures, computed in "
      "the background; a column's header explains it, and its menu hides or shows columns.",
      "Select texts to draw their drift: the types and hapaxes of every window over L. Point at "
      "the plot for the values; the wheel zooms, a dragged box zooms into it, the right button "
      "pans, a double click shows everything. A click (or Enter) shows the words of the window "
      "there in the text, its repeated words in bold and its hapaxes underlined, with steps to "
      "the next window and the next dip in types.",
      "The Distributions tab overlays the selected texts' distributions, and the Growth tab their "
      "growth curves. Export saves the tab shown (PNG, SVG or PDF, at a size you choose) or the "
      "table (CSV or TSV); Open, or dropping files on the window, loads the reports of earlier "
      "runs.",
      "",
  });
}

}  // namespace

// A dialog-typed window: on X11 only these carry the transient-for hint that makes the window
// manager keep the window in front of its owner, minimise it with it and leave it off the
// taskbar. It stays modeless and sizable.
TfrmInfo::TfrmInfo(QWidget* owner) : QWidget(owner, Qt::Dialog) {
  setObjectName(QStringLiteral("frmInfo"));
  setWindowTitle(QStringLiteral("Info"));
  setFont(WindowFont());
  resize(kClientSize);
  setMinimumSize(160, 100);

  constexpr Qt::Edges kAllEdges = Qt::LeftEdge | Qt::TopEdge | Qt::RightEdge | Qt::BottomEdge;
  constexpr Qt::Edges kBottomRight = Qt::RightEdge | Qt::BottomEdge;

  terms = AddText("terms", AboutText());
  anchors_.Place(terms, {0, 0, 537, 476}, kAllEdges);

  BtnClose = new QPushButton(QStringLiteral("Close"), this);
  BtnClose->setObjectName(QStringLiteral("BtnClose"));
  BtnClose->setAutoDefault(true);  // Enter presses the focused button
  anchors_.Place(BtnClose, {480, 482, 57, 25}, kBottomRight);
  connect(BtnClose, &QPushButton::clicked, this, &TfrmInfo::BtnCloseClick);
  // Escape closes it as it closes a dialog, wherever the focus is in it.
  connect(new QShortcut(Qt::Key_Escape, this), &QShortcut::activated, this,
          &TfrmInfo::BtnCloseClick);

  Button2 = new QPushButton(QString::fromLatin1(kShowDocumentation), this);
  Button2->setObjectName(QStringLiteral("Button2"));
  Button2->setAutoDefault(true);
  anchors_.Place(Button2, {384, 482, 96, 25}, kBottomRight);
  connect(Button2, &QPushButton::clicked, this, &TfrmInfo::Button2Click);

  // Lies exactly over `terms`, covering it while visible.
  Doc = AddText("Doc", DocumentationText());
  anchors_.Place(Doc, {0, 0, 537, 476}, kAllEdges);
  Doc->hide();

  setTabOrder(terms, BtnClose);
  setTabOrder(BtnClose, Button2);
  setTabOrder(Button2, Doc);
}

TfrmInfo::~TfrmInfo() {
  if (frmInfo == this) frmInfo = nullptr;
}

void TfrmInfo::BtnCloseClick() { hide(); }

void TfrmInfo::Button2Click() {
  // isHidden(), not isVisible(): the window itself may be hidden.
  Doc->setHidden(!Doc->isHidden());
  Button2->setText(QString::fromLatin1(Doc->isHidden() ? kShowDocumentation : kShowTerms));
}

void TfrmInfo::showEvent(QShowEvent* event) {
  if (!event->spontaneous()) FitToScreen(*this);
  QWidget::showEvent(event);
  // The transient-for hint alone keeps the window off some taskbars but not all (tint2 shows it);
  // asked for before each showing, as the window manager forgets it when the window is hidden.
  if (QWindow* window = windowHandle(); window && !event->spontaneous()) {
    AskForNoTaskbarButton(*window);
  }
}

void TfrmInfo::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  // Qt knows where the user dragged the window but does not ask the window manager for that
  // place, so shown again the window would be placed anew. Asking for the place it has keeps it
  // there (QWidget::move would skip an unchanged place). Minimising, a spontaneous hide, needs
  // nothing.
  if (QWindow* window = windowHandle(); window && !event->spontaneous()) {
    window->setPosition(window->position());
  }
}

void TfrmInfo::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  anchors_.Apply(size());
}

QPlainTextEdit* TfrmInfo::AddText(const char* name, const QString& text) {
  auto* edit = new QPlainTextEdit(text, this);
  edit->setObjectName(QString::fromLatin1(name));
  edit->setReadOnly(true);
  edit->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  return edit;
}

}  // namespace lexidrift
