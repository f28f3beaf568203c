/*
 * Builds the wizard window from a design table, turning each visual component into a Qt widget at
 * its designed place. Widgets are recorded in controls_ under their design names, and all pages
 * are stacked in a single notebook. The wizard logic drives the window through name-based text and
 * check accessors, per-button click handlers, the page index, a busy cursor, a progress bar scaled
 * to a fixed range, and the drive and folder fields. Event pumping and closeEvent work together: a
 * close requested while user input is held back is remembered and carried out later by
 * CloseIfAsked, once the view is not busy.
 */
#include "platform/qt/QtWizardView.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QStackedWidget>
#include <QStyle>
#include <QToolButton>
#include <algorithm>
#include <system_error>
#include <utility>

#include "platform/base/Translate.h"
#include "platform/qt/DesignLabel.h"
#include "platform/qt/QtMessageBoxes.h"
#include "platform/qt/WindowFonts.h"
#include "platform/view/WholeNumber.h"

namespace setup {
namespace {

QString FromUtf8(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}
std::string ToUtf8(const QString& text) {
  return text.toUtf8().toStdString();
}

// The progress bar draws in a fixed range of its own, so that the logic's values may be
// any size; positions outside 0..max show at the nearest end.
constexpr int kBarSteps = 10000;

// The display name of a drive: its folder's name and its letter, as in "drive_c (C:)".
QString DriveDisplayName(const FixedDrive& drive) {
  // A root such as "/" has an empty file name, so its whole path is shown instead.
  QString folder = QString::fromStdString(drive.root.filename().string());
  if (folder.isEmpty()) folder = QString::fromStdString(drive.root.string());
  return QStringLiteral("%1 (%2:)").arg(folder).arg(QLatin1Char(drive.letter));
}

// The button bar: a plain strip with one line along its top edge.
class ButtonBar final : public QFrame {
 public:
  using QFrame::QFrame;

 protected:
  // Draws a darker line with a lighter one just below it across the full width, on top of the
  // frame's normal painting.
  void paintEvent(QPaintEvent* event) override {
    QFrame::paintEvent(event);
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::Mid));
    painter.drawLine(0, 0, width() - 1, 0);
    painter.setPen(palette().color(QPalette::Light));
    painter.drawLine(0, 1, width() - 1, 1);
  }
};

// A push button that Return and Enter press when it has the focus, as Space does: the
// keys a Windows user expects to work on a focused button.
class PushButton final : public QPushButton {
 public:
  using QPushButton::QPushButton;

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Only Return or Enter alone counts, with the keypad flag masked off so the keypad's Enter
    // works too. With Shift or Ctrl held, the key goes to the base class.
    if (enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
      event->accept();
      click();
      return;
    }
    QPushButton::keyPressEvent(event);
  }
};

}  // namespace

QtWizardView::QtWizardView(const FormResource& design, const FileSystem& files) : files_(files) {
  // Called before the form and its controls take WindowFont and HeadingFont below.
  RegisterWindowFonts();
  // The default folder chooser. A cancelled dialog returns an empty string, which becomes no
  // value.
  chooseFolder_ = [](QWidget* owner,
                     const std::filesystem::path& start) -> std::optional<std::filesystem::path> {
    const QString chosen =
        QFileDialog::getExistingDirectory(owner, QString(), QString::fromStdString(start.string()));
    if (chosen.isEmpty()) return std::nullopt;
    return std::filesystem::path(chosen.toStdString());
  };

  // The first component of the design is the form itself, and its children are built under this
  // window.
  const ComponentDesign& form = design.components.front();
  setObjectName(FromUtf8(form.name));
  setWindowTitle(FromUtf8(form.text));
  // A dialog with only a title and a close button. The fixed-size hint matches setFixedSize below.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
  setFixedSize(form.width, form.height);
  setFont(WindowFont());
  // Only the window colour changes to white. Autofill makes the form paint its background in it.
  QPalette white = palette();
  white.setColor(QPalette::Window, Qt::white);
  setPalette(white);
  setAutoFillBackground(true);
  // The form is registered under its own name, so Text and SetText reach the window title through
  // it.
  controls_.emplace(std::string(form.name), this);

  BuildChildren(design, form, this);
  // Next is the front button at creation. The button behind is out of sight for the
  // toolkit too, so that neither the focus nor a click nor a key can reach it.
  Control("btNEXT")->raise();
  // Finish starts hidden. BringFinishToFront shows it and hides Next later.
  Control("btFINISH")->setVisible(false);

  // The tab chain: the controls of every page in page order, then the buttons.
  std::vector<QWidget*> chain;
  auto addInTabOrder = [&](std::string_view parent) {
    // stable_sort keeps design order among equal tab orders. A negative tab order leaves the
    // control out of the chain.
    std::vector<const ComponentDesign*> children = design.ChildrenOf(parent);
    std::stable_sort(children.begin(), children.end(),
                     [](auto* a, auto* b) { return a->tabOrder < b->tabOrder; });
    for (const auto* child : children)
      if (child->tabOrder >= 0) chain.push_back(Control(child->name));
  };
  // Page controls come first in page order, then the controls of the button bar, so the buttons
  // follow the last page.
  for (const auto* page : design.PagesOf("Notebook1")) addInTabOrder(page->name);
  addInTabOrder("JvSpeedBar1");
  // For a chain A, B, C this sets A before B and then B before C. A chain of zero or one widget
  // sets nothing.
  for (std::size_t i = 1; i < chain.size(); ++i) QWidget::setTabOrder(chain[i - 1], chain[i]);
}

QtWizardView::~QtWizardView() {
  // A busy cursor still pushed when the view is destroyed is popped here, so the application's
  // override cursor does not outlive the view.
  if (busy_) QApplication::restoreOverrideCursor();
}

void QtWizardView::BuildChildren(const FormResource& design, const ComponentDesign& parent,
                                 QWidget* widget) {
  // Depth first: each child is built and registered before its own children, which are parented to
  // it. A component that makes no widget is skipped together with everything under it.
  for (const auto* child : design.ChildrenOf(parent.name)) {
    QWidget* built = Build(*child, widget);
    if (!built) continue;
    controls_.emplace(std::string(child->name), built);
    BuildChildren(design, *child, built);
  }
}

QWidget* QtWizardView::Build(const ComponentDesign& d, QWidget* parent) {
  QWidget* w = nullptr;
  const QString text = FromUtf8(d.text);
  switch (d.kind) {
    case ControlKind::Form:
    case ControlKind::NonVisual:
      return nullptr;
    case ControlKind::Image:
      w = new QWidget(parent);  // holds no picture: the white background shows
      break;
    case ControlKind::Notebook:
      // Kept so that each Page component is added to this stacked widget, and so that PageIndex
      // and ShowPage can work on it.
      notebook_ = new QStackedWidget(parent);
      w = notebook_;
      break;
    case ControlKind::Page:
      w = new QWidget(notebook_);
      notebook_->addWidget(w);
      break;
    case ControlKind::ButtonBar:
      w = new ButtonBar(parent);
      break;
    case ControlKind::Button: {
      auto* button = new PushButton(text, parent);
      button->setAutoDefault(false);
      w = button;
      break;
    }
    case ControlKind::Label: {
      auto* label = new DesignLabel(text, d.wraps, parent);
      if (d.red) {
        QPalette red = label->palette();
        red.setColor(QPalette::WindowText, Qt::red);
        label->setPalette(red);
      }
      w = label;
      break;
    }
    case ControlKind::RadioButton: {
      auto* radio = new QRadioButton(text, parent);
      radio->setChecked(d.checked);
      w = radio;
      break;
    }
    case ControlKind::CheckBox: {
      auto* box = new QCheckBox(text, parent);
      box->setChecked(d.checked);
      w = box;
      break;
    }
    case ControlKind::Edit:
      w = new QLineEdit(text, parent);
      break;
    case ControlKind::NumericEdit: {
      auto* edit = new QLineEdit(text, parent);
      edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
      edit->setValidator(
          new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[+-]?[0-9]*")), edit));
      w = edit;
      break;
    }
    case ControlKind::DriveList: {
      driveCombo_ = new QComboBox(parent);
      driveCombo_->setIconSize(QSize(16, 16));
      // Holds the letters in the combo's item order, so an item's index is also its letter's index
      // in drives_.
      std::vector<char> letters;
      const QIcon icon = style()->standardIcon(QStyle::SP_DriveHDIcon);
      for (const auto& drive : files_.FixedDrives()) {
        // A prefix that Wine never made still names its C: drive; there is nowhere to
        // install to on it.
        std::error_code missing;
        if (!std::filesystem::is_directory(drive.root, missing)) continue;
        letters.push_back(drive.letter);
        driveCombo_->addItem(icon, DriveDisplayName(drive));
      }
      // The selection model starts from the listed letters and the current drive, and the combo
      // shows its choice. A user's change flows back through SelectIndex.
      drives_.emplace(std::move(letters), files_.CurrentDrive());
      driveCombo_->setCurrentIndex(drives_->SelectedIndex());
      connect(driveCombo_, &QComboBox::currentIndexChanged, this,
              [this](int index) { drives_->SelectIndex(index); });
      w = driveCombo_;
      break;
    }
    case ControlKind::DirectoryEdit: {
      auto* box = new QWidget(parent);
      auto* layout = new QHBoxLayout(box);
      layout->setContentsMargins(0, 0, 0, 0);
      layout->setSpacing(0);
      folderEdit_ = new QLineEdit(text, box);
      auto* chooser = new QToolButton(box);
      chooser->setObjectName(QStringLiteral("GegevensLocatieButton"));
      chooser->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
      chooser->setFixedSize(d.height, d.height);
      // The keyboard reaches only the edit, through the box's focus proxy; the chooser is for the
      // mouse.
      chooser->setFocusPolicy(Qt::NoFocus);
      layout->addWidget(folderEdit_);
      layout->addWidget(chooser);
      box->setFocusProxy(folderEdit_);
      connect(chooser, &QToolButton::clicked, this, [this] { ChooseFolder(); });
      w = box;
      break;
    }
    case ControlKind::ProgressBar:
      progressBar_ = new QProgressBar(parent);
      // The bar's range is fixed at 0..kBarSteps, and UpdateProgressBar maps the logic's 64-bit
      // values into it.
      progressBar_->setRange(0, kBarSteps);
      progressBar_->setTextVisible(false);
      w = progressBar_;
      break;
  }
  w->setObjectName(FromUtf8(d.name));
  // Pages are placed by the stacked widget, so their designed geometry is not applied.
  if (d.kind != ControlKind::Page) w->setGeometry(d.left, d.top, d.width, d.height);
  w->setFont(d.heading ? HeadingFont() : WindowFont());
  if (auto* label = dynamic_cast<DesignLabel*>(w)) {
    // The designed box is kept so FitLabel can regrow the label from it each time its text
    // changes.
    labelBoxes_.emplace(label, QRect(d.left, d.top, d.width, d.height));
    FitLabel(label);
  }
  if (!d.visible) w->setVisible(false);
  if (auto* button = qobject_cast<QAbstractButton*>(w)) {
    // The handler is looked up by design name at click time, so OnClick may set or replace it
    // after the window is built. A missing or empty handler does nothing.
    connect(button, &QAbstractButton::clicked, this, [this, name = std::string(d.name)] {
      if (auto it = clickHandlers_.find(name); it != clickHandlers_.end() && it->second)
        it->second();
    });
  }
  return w;
}

void QtWizardView::FitLabel(DesignLabel* label) {
  // Labels size themselves to their text, as designed labels do: one that wraps grows
  // downwards within its width (wider only for a word longer than the width), any other
  // grows to the right; neither shrinks below its designed box, so a longer translation
  // is never cut off.
  const QRect box = labelBoxes_.at(label);
  QSize size = box.size();
  // Example: a box 100 wide and 13 high whose text needs 140 becomes 140 wide. If it wraps, it
  // also grows taller when heightForWidth(140) asks for more than 13.
  size.setWidth(std::max(size.width(), label->NeededWidth()));
  if (label->wordWrap())
    size.setHeight(std::max(size.height(), label->heightForWidth(size.width())));
  label->setGeometry(QRect(box.topLeft(), size));
}

void QtWizardView::OnClick(const std::string& control, std::function<void()> handler) {
  clickHandlers_[control] = std::move(handler);
}

QWidget* QtWizardView::Control(std::string_view name) const {
  auto it = controls_.find(name);
  // A name the design lacks gives null.
  return it == controls_.end() ? nullptr : it->second;
}

bool QtWizardView::NextEnabled() const {
  return Control("btNEXT")->isEnabled();
}

bool QtWizardView::CancelVisible() const {
  // isHidden rather than isVisible, so Cancel counts as shown even before the window itself is
  // shown.
  return !Control("btCANCEL")->isHidden();
}

int QtWizardView::PageIndex() const {
  return notebook_->currentIndex();
}

int QtWizardView::PageCount() const {
  return notebook_->count();
}

void QtWizardView::ShowPage(int index) {
  // The page stays as it is unless IsPageChange accepts a move from the current index, given the
  // page count.
  if (!IsPageChange(PageIndex(), PageCount(), index)) return;
  QWidget* focus = QApplication::focusWidget();
  // Focus moves to the new page only when it was inside the notebook, so focus on a button stays
  // where it is.
  const bool focusInside = focus && notebook_->isAncestorOf(focus);
  notebook_->setCurrentIndex(index);
  if (focusInside) FocusFirstControl(notebook_->widget(index));
}

void QtWizardView::FocusFirstControl(QWidget* page) {
  // Walks the focus chain from the page until it wraps back to it. The first enabled control
  // inside the page that is visible and takes Tab focus gets the focus; a page with none leaves
  // focus unchanged.
  for (QWidget* w = page->nextInFocusChain(); w && w != page; w = w->nextInFocusChain()) {
    if (page->isAncestorOf(w) && w->isVisibleTo(page) && w->isEnabled() &&
        (w->focusPolicy() & Qt::TabFocus)) {
      w->setFocus(Qt::TabFocusReason);
      return;
    }
  }
}

void QtWizardView::SetNextEnabled(bool enabled) {
  Control("btNEXT")->setEnabled(enabled);
}

void QtWizardView::HideCancel() {
  Control("btCANCEL")->setVisible(false);
}

void QtWizardView::BringFinishToFront() {
  QWidget* next = Control("btNEXT");
  QWidget* finish = Control("btFINISH");
  finish->setVisible(true);
  finish->raise();
  // The focus stays on the button in that place rather than wandering off with Next.
  if (focusWidget() == next) finish->setFocus(Qt::OtherFocusReason);
  // Next is hidden only after the focus has left it.
  next->setVisible(false);
  front_ = FrontButton::Finish;
}

void QtWizardView::SetCursor(Cursor cursor) {
  const bool busy = cursor == Cursor::HourGlass;
  // A repeat of the current state does nothing, so each busy spell pushes and pops the override
  // cursor exactly once.
  if (busy == busy_) return;
  busy_ = busy;
  if (busy) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
  } else {
    QApplication::restoreOverrideCursor();
    // A close that arrived during the busy spell is carried out now that it has ended.
    CloseIfAsked();
  }
}

void QtWizardView::ProcessMessages() {
  // A pending close is handled first, then every queued event, user input included.
  CloseIfAsked();
  QCoreApplication::processEvents(QEventLoop::AllEvents);
}

// The window keeps drawing and answering the desktop while the user's clicks and keys
// wait: the toolkit keeps them queued, not dropped, and the desktop's close request
// with them. A platform that hands a close over at once meets closeEvent, which keeps
// it here instead.
void QtWizardView::ProcessWindowMessages() {
  // Guards against reentry: a nested call made while events are already being pumped returns at
  // once.
  if (holdingInput_) return;
  holdingInput_ = true;
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  holdingInput_ = false;
  // While busy, the close stays pending until SetCursor ends the busy cursor.
  if (!busy_) CloseIfAsked();
}

void QtWizardView::CloseIfAsked() {
  // exchange clears the request as it reads it, so each request leads to a single close call.
  if (!std::exchange(closeAsked_, false)) return;
  close();
}

bool QtWizardView::Checked(std::string_view control) const {
  auto* button = qobject_cast<QAbstractButton*>(Control(control));
  return button && button->isChecked();
}

std::string QtWizardView::Text(std::string_view control) const {
  QWidget* w = Control(control);
  if (w == this) return ToUtf8(windowTitle());
  // The design's name for a folder field maps to the box around folderEdit_, so reading it gives
  // the edit's text.
  if (w && folderEdit_ && w == folderEdit_->parentWidget()) return ToUtf8(folderEdit_->text());
  if (auto* edit = qobject_cast<QLineEdit*>(w)) return ToUtf8(edit->text());
  if (auto* label = qobject_cast<QLabel*>(w)) return ToUtf8(label->text());
  if (auto* button = qobject_cast<QAbstractButton*>(w)) return ToUtf8(button->text());
  return {};
}

void QtWizardView::SetText(std::string_view control, std::string_view text) {
  QWidget* w = Control(control);
  const QString value = FromUtf8(text);
  if (w == this)
    setWindowTitle(value);
  else if (w && folderEdit_ && w == folderEdit_->parentWidget())
    folderEdit_->setText(value);
  else if (auto* edit = qobject_cast<QLineEdit*>(w))
    edit->setText(value);
  else if (auto* label = dynamic_cast<DesignLabel*>(w)) {
    // A new text may need a larger box, so the label is refitted from its designed box.
    label->setText(value);
    FitLabel(label);
  } else if (auto* button = qobject_cast<QAbstractButton*>(w))
    button->setText(value);
}

std::int32_t QtWizardView::AsInteger(std::string_view control) const {
  return ParseWholeNumber(Text(control));
}

char QtWizardView::Drive() const {
  // Zero means no drive list was built from the design.
  return drives_ ? drives_->Drive() : '\0';
}

void QtWizardView::SetDrive(char letter) {
  if (!drives_) return;
  drives_->SetDrive(letter);
  // The combo is set from the model's index after the change, so the two stay in step.
  driveCombo_->setCurrentIndex(drives_->SelectedIndex());
}

void QtWizardView::SetProgressMax(std::int64_t max) {
  progressMax_ = max;
  UpdateProgressBar();
}

void QtWizardView::SetProgressPosition(std::int64_t position) {
  progressPosition_ = position;
  UpdateProgressBar();
}

void QtWizardView::UpdateProgressBar() {
  if (!progressBar_) return;
  int steps = 0;
  // A max or position of zero or less draws an empty bar, and a position past max is clamped to
  // it. Example: max 4,000,000 and position 1,000,000 give 2500 steps. The long double keeps
  // position times kBarSteps from overflowing for very large values.
  if (progressMax_ > 0 && progressPosition_ > 0) {
    const std::int64_t position = std::min(progressPosition_, progressMax_);
    steps = static_cast<int>(static_cast<long double>(position) * kBarSteps /
                             static_cast<long double>(progressMax_));
  }
  progressBar_->setValue(steps);
}

void QtWizardView::Close() {
  close();
}

bool QtWizardView::AskQuestion(std::string_view caption, std::string_view message) {
  // Yes is the default answer for these questions.
  return AskYesNo(this, caption, message);
}

void QtWizardView::ShowErrorBox(std::string_view caption, std::string_view message,
                                ErrorBoxKind kind) {
  // The box is owned by whichever window is active rather than by this view. Only the Error kind
  // keeps it above other programs' windows.
  ShowErrorMessage(QApplication::activeWindow(), caption, message, kind == ErrorBoxKind::Error);
}

void QtWizardView::ChooseFolder() {
  const auto start = files_.ToNative(folderEdit_->text().toStdString());
  // Starts at the native form of the current text, or at the prefix when that text has none.
  const auto chosen = chooseFolder_(this, start.value_or(files_.Prefix()));
  if (!chosen) return;
  // Only a folder on one of the drives has a name the installation can use.
  if (const auto text = files_.ToWindows(*chosen)) {
    folderEdit_->setText(QString::fromStdString(*text));
  } else {
    // The text stays as it was, and an error box explains the refusal.
    ShowErrorMessage(this, "Setup", _(N_("De gekozen map ligt niet op een vaste schijf.")), false);
  }
}

void QtWizardView::closeEvent(QCloseEvent* event) {
  // While ProcessWindowMessages holds input back, the close is only recorded, and CloseIfAsked
  // repeats it once that is allowed.
  if (holdingInput_) {
    closeAsked_ = true;
    event->ignore();
    return;
  }
  // closed_ is set only for a close that is accepted.
  closed_ = true;
  event->accept();
}

void QtWizardView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (const QScreen* screen = this->screen()) {
    const QRect area = screen->availableGeometry();
    // Centres the whole frame, title bar included, on the screen's available area each time the
    // window is shown.
    move(area.center() - QPoint(frameGeometry().width() / 2, frameGeometry().height() / 2));
  }
}

}  // namespace setup
