#include "platform/qt/QtWizardView_posix.h"

#include <QAbstractButton>
#include <QAbstractEventDispatcher>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <utility>

#include "platform/qt/DesignLabel_posix.h"
#include "platform/qt/DriveField_posix.h"
#include "platform/qt/EnterKey_posix.h"
#include "platform/qt/QtMessageBoxes_posix.h"
#include "platform/qt/WindowFonts_posix.h"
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

// How long a pass that takes no input stays with a conversation of queued calls, and the
// pause that ends it.
constexpr int kConversationMs = 50;
constexpr int kConversationPauseMs = 10;

// Counts the calls queued to this thread from other threads and objects.
class QueuedCallCounter final : public QObject {
 public:
  int count = 0;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::MetaCall) ++count;
    return false;
  }
};

// The progress bar as assistive technology reads it: its value in percent, as text
// ("40%") and as a number from 0 to 100, whatever fine steps it draws in.
class ProgressAccessible final : public QAccessibleWidget, public QAccessibleValueInterface {
 public:
  explicit ProgressAccessible(QProgressBar* bar)
      : QAccessibleWidget(bar, QAccessible::ProgressBar) {}

  void* interface_cast(QAccessible::InterfaceType type) override {
    if (type == QAccessible::ValueInterface) return static_cast<QAccessibleValueInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
  }
  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Value) return QStringLiteral("%1%").arg(PerCent());
    return QAccessibleWidget::text(t);
  }
  QVariant currentValue() const override { return PerCent(); }
  void setCurrentValue(const QVariant&) override {}  // the user cannot change it
  QVariant maximumValue() const override { return 100; }
  QVariant minimumValue() const override { return 0; }
  QVariant minimumStepSize() const override { return 1; }

 private:
  int PerCent() const {
    const auto* bar = static_cast<const QProgressBar*>(widget());
    const int range = bar->maximum() - bar->minimum();
    if (range <= 0) return 0;
    const long long done = std::max(bar->value() - bar->minimum(), 0);
    return static_cast<int>(done * 100 / range);
  }
};

double Luminance(QColor colour) {
  auto channel = [](double c) {
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) +
         0.0722 * channel(colour.blueF());
}

double Contrast(QColor a, QColor b) {
  const double la = Luminance(a), lb = Luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// A theme's style may draw a button (the default one above all) on a face of its own
// making, a gradient under a frame in the highlight colour, which the theme's button
// text does not always stand out from. The face is drawn, in each state the user may
// see it in, and the caption's colour is weighed against every pixel of it where the
// caption may stand, clear of the frame: the theme's own colour where it reads on all
// of them, else black or white, whichever reads better on the worst of them. A
// disabled button keeps the theme's dimmed colour.
void KeepTextReadable(QPushButton* button) {
  const QPalette inherited = button->parentWidget()->palette();
  QPalette palette = button->palette();
  for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
    palette.setColor(group, QPalette::ButtonText, inherited.color(group, QPalette::ButtonText));
  button->setPalette(palette);

  QStyleOptionButton option;
  option.initFrom(button);
  option.rect = QRect(QPoint(0, 0), button->size());
  option.text = button->text();
  option.state |= QStyle::State_Enabled;
  if (button->isDefault()) option.features |= QStyleOptionButton::DefaultButton;
  QStyle* style = button->style();
  QRect caption = style->subElementRect(QStyle::SE_PushButtonContents, &option, button);
  const int frame = std::max(style->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, button), 1);
  caption = caption.intersected(option.rect.adjusted(frame + 1, frame + 1, -frame - 1, -frame - 1));
  if (caption.isEmpty()) return;
  std::set<QRgb> face;
  const QStyle::State states[] = {QStyle::State_None, QStyle::State_MouseOver,
                                  QStyle::State_HasFocus, QStyle::State_Sunken};
  for (const QStyle::State extra : states) {
    QStyleOptionButton drawn = option;
    drawn.state |= extra;
    QImage image(button->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(inherited.color(QPalette::Window));
    {
      QPainter painter(&image);
      style->drawControl(QStyle::CE_PushButtonBevel, &drawn, &painter, button);
    }
    for (int y = caption.top(); y <= caption.bottom(); ++y)
      for (int x = caption.left(); x <= caption.right(); ++x) face.insert(image.pixel(x, y));
  }
  auto worst = [&face](QColor text) {
    double least = 21;
    for (const QRgb pixel : face) least = std::min(least, Contrast(text, QColor(pixel)));
    return least;
  };
  constexpr double kReadable = 4.5;
  if (worst(palette.color(QPalette::Active, QPalette::ButtonText)) >= kReadable &&
      worst(palette.color(QPalette::Inactive, QPalette::ButtonText)) >= kReadable)
    return;
  const QColor text = worst(Qt::black) >= worst(Qt::white) ? Qt::black : Qt::white;
  palette.setColor(QPalette::Active, QPalette::ButtonText, text);
  palette.setColor(QPalette::Inactive, QPalette::ButtonText, text);
  button->setPalette(palette);
}

// The wizard window as assistive technology sees it: a dialog named by its title (a
// plain top-level widget reads as a filler), busy while the hourglass shows.
class WindowAccessible final : public QAccessibleWidget {
 public:
  explicit WindowAccessible(QtWizardView* view) : QAccessibleWidget(view, QAccessible::Dialog) {}
  QAccessible::State state() const override {
    QAccessible::State state = QAccessibleWidget::state();
    state.busy = static_cast<const QtWizardView*>(widget())->CurrentCursor() == Cursor::HourGlass;
    return state;
  }
};

// A heading of the design: its text, with the heading role, so that a screen reader
// announces it as the page's title.
class HeadingAccessible final : public QAccessibleWidget {
 public:
  explicit HeadingAccessible(QLabel* label) : QAccessibleWidget(label, QAccessible::Heading) {}
  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Name) return static_cast<const QLabel*>(widget())->text();
    return QAccessibleWidget::text(t);
  }
};

// The wizard window is a dialog to assistive technology, named by its title (a plain
// top-level widget reads as a filler); its progress bar says its value.
QAccessibleInterface* WizardAccessible(const QString&, QObject* object) {
  if (auto* view = dynamic_cast<QtWizardView*>(object)) return new WindowAccessible(view);
  auto* label = qobject_cast<QLabel*>(object);
  if (label && label->property(kHeadingProperty).toBool() &&
      dynamic_cast<QtWizardView*>(label->window()))
    return new HeadingAccessible(label);
  auto* bar = qobject_cast<QProgressBar*>(object);
  if (bar && dynamic_cast<QtWizardView*>(bar->window())) return new ProgressAccessible(bar);
  return nullptr;
}

}  // namespace

QtWizardView::QtWizardView(const FormResource& design, const FileSystem& files) : files_(files) {
  static const bool accessibleWindow = (QAccessible::installFactory(&WizardAccessible), true);
  (void)accessibleWindow;
  RegisterWindowFonts();
  controls_ = BuildForm(design, files, this, [this](ControlId id) {
    if (auto it = clickHandlers_.find(id); it != clickHandlers_.end() && it->second) it->second();
  });
  pages_ = qobject_cast<QStackedWidget*>(WithRole(design, ControlRole::PageContainer));
  next_ = WithRole(design, ControlRole::NextButton);
  finish_ = WithRole(design, ControlRole::FinishButton);
  cancel_ = WithRole(design, ControlRole::CancelButton);
  drives_ = Only<DriveField>();
  folder_ = Only<FolderField>();
  progressBar_ = Only<QProgressBar>();
  if (progressBar_) {
    progressBar_->setRange(0, kBarSteps);
    progressBar_->setValue(0);  // read out as "0%" before the first download
  }

  // Next is the front button at creation. The button behind is out of sight for the
  // toolkit too, so that neither the focus nor a click nor a key can reach it.
  next_->raise();
  finish_->setVisible(false);
  DescribeFrontButton();
  QObject::connect(pages_, &QStackedWidget::currentChanged, this, [this](int index) {
    DescribeFrontButton();
    if (onPage_) onPage_(index);
  });
}

QtWizardView::~QtWizardView() {
  if (busy_) QApplication::restoreOverrideCursor();
}

template <typename Widget>
Widget* QtWizardView::Only() const {
  for (const auto& [id, widget] : controls_)
    if (auto* only = dynamic_cast<Widget*>(widget)) return only;
  return nullptr;
}

QWidget* QtWizardView::WithRole(const FormResource& design, ControlRole role) const {
  const ComponentDesign* control = design.WithRole(role);
  return control ? Control(control->id) : nullptr;
}

void QtWizardView::OnClick(ControlId control, std::function<void()> handler) {
  clickHandlers_[control] = std::move(handler);
}

void QtWizardView::LanguageChanged() {
  QEvent change(QEvent::LanguageChange);
  for (QWidget* window : QApplication::topLevelWidgets())
    QCoreApplication::sendEvent(window, &change);
}

void QtWizardView::OnFolderChosen(FolderChosenHandler handler) {
  if (folder_) folder_->OnChosen(std::move(handler));
}

void QtWizardView::SetFolderChooser(FolderField::Chooser chooser) {
  if (folder_) folder_->SetChooser(std::move(chooser));
}

QWidget* QtWizardView::Control(ControlId control) const {
  auto it = controls_.find(control);
  return it == controls_.end() ? nullptr : it->second;
}

bool QtWizardView::NextEnabled() const {
  return next_->isEnabled();
}

bool QtWizardView::CancelVisible() const {
  return !cancel_->isHidden();
}

int QtWizardView::PageIndex() const {
  return pages_->currentIndex();
}

int QtWizardView::PageCount() const {
  return pages_->count();
}

void QtWizardView::ShowPage(int index) {
  if (!IsPageChange(PageIndex(), PageCount(), index)) return;
  QWidget* focus = QApplication::focusWidget();
  const bool focusInside = focus && pages_->isAncestorOf(focus);
  // The old page's control is about to vanish; the toolkit would pass its focus on
  // along the chain, to Cancel on a page without controls.
  if (focusInside) ParkFocus();
  pages_->setCurrentIndex(index);
  if (focusInside && !FocusFirstControl(pages_->widget(index))) FocusFrontUnlessChosen();
}

bool QtWizardView::FocusFirstControl(QWidget* page) {
  for (QWidget* w = page->nextInFocusChain(); w && w != page; w = w->nextInFocusChain()) {
    if (page->isAncestorOf(w) && w->isVisibleTo(page) && w->isEnabled() &&
        (w->focusPolicy() & Qt::TabFocus)) {
      w->setFocus(Qt::TabFocusReason);
      return true;
    }
  }
  return false;
}

QWidget* QtWizardView::FrontButtonWidget() const {
  return front_ == FrontButton::Finish ? finish_ : next_;
}

void QtWizardView::ParkFocus() {
  setFocus(Qt::OtherFocusReason);
}

void QtWizardView::FocusFrontUnlessChosen() {
  QWidget* focus = focusWidget();
  const bool chosen =
      focus && focus != this && focus != cancel_ && focus->isVisible() && focus->isEnabled();
  if (chosen) return;
  QWidget* front = FrontButtonWidget();
  if (front->isVisible() && front->isEnabled())
    front->setFocus(Qt::OtherFocusReason);
  else
    ParkFocus();
}

void QtWizardView::DescribeFrontButton() {
  auto* next = qobject_cast<QPushButton*>(next_);
  auto* finish = qobject_cast<QPushButton*>(finish_);
  for (QPushButton* button : {next, finish}) {
    if (!button) continue;
    button->setDefault(button == (front_ == FrontButton::Finish ? finish : next));
    KeepTextReadable(button);
  }
  QWidget* page = pages_->currentWidget();
  QStringList texts;
  bool controls = false;
  for (QWidget* w : page->findChildren<QWidget*>()) {
    if (!w->isVisibleTo(page)) continue;
    if (auto* label = qobject_cast<QLabel*>(w))
      texts << label->text();
    else if (w->focusPolicy() & Qt::TabFocus)
      controls = true;
  }
  // A page with controls is read out as they take the focus; one without gives its
  // words to the button that holds the focus there.
  const QString description = controls ? QString() : texts.join(QLatin1Char('\n'));
  next_->setAccessibleDescription(description);
  finish_->setAccessibleDescription(description);
}

void QtWizardView::SetNextEnabled(bool enabled) {
  if (!enabled && focusWidget() == next_) ParkFocus();
  next_->setEnabled(enabled);
  if (enabled && front_ == FrontButton::Next) FocusFrontUnlessChosen();
}

void QtWizardView::HideCancel() {
  if (focusWidget() == cancel_) ParkFocus();
  cancel_->setVisible(false);
  FocusFrontUnlessChosen();
}

void QtWizardView::BringFinishToFront() {
  finish_->setVisible(true);
  finish_->raise();
  front_ = FrontButton::Finish;
  // Finish is the one thing left to do: it takes the focus rather than leaving it to
  // wander off with Next.
  finish_->setFocus(Qt::OtherFocusReason);
  next_->setVisible(false);
  DescribeFrontButton();
}

void QtWizardView::SetCursor(Cursor cursor) {
  const bool busy = cursor == Cursor::HourGlass;
  if (busy == busy_) return;
  busy_ = busy;
  QAccessible::State changed;
  changed.busy = true;
  QAccessibleStateChangeEvent event(this, changed);
  QAccessible::updateAccessibility(&event);
  if (busy) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
  } else {
    QApplication::restoreOverrideCursor();
    FocusFrontUnlessChosen();
    CloseIfAsked();
  }
}

// Return and Enter press the front button wherever the focus is, as in a dialog with a
// default button; a focused button takes them itself first, and a field passes them on.
void QtWizardView::keyPressEvent(QKeyEvent* event) {
  if (IsPlainEnter(*event)) {
    auto* front = qobject_cast<QAbstractButton*>(FrontButtonWidget());
    if (front && front->isVisible() && front->isEnabled()) {
      event->accept();
      front->click();
      return;
    }
  }
  QWidget::keyPressEvent(event);
}

// A pass that held input back leaves the desktop's clicks, keys and close requests in
// the platform's own queue, set aside from what it reads next. The X11 platform under
// GLib's dispatcher looks at that queue only once it was woken by new events from the
// display: without a wake-up the input set aside waits for the next thing the display
// sends, and a pass that holds input back again sets it aside once more, so that a
// click during a download would never be delivered. The dispatcher is woken first, so
// that this pass takes what was held back.
void QtWizardView::ProcessMessages() {
  CloseIfAsked();
  if (auto* dispatcher = QAbstractEventDispatcher::instance()) dispatcher->wakeUp();
  QCoreApplication::processEvents(QEventLoop::AllEvents);
}

// The window keeps drawing and answering the desktop while the user's clicks and keys
// wait: the toolkit keeps them queued, not dropped, and the desktop's close request
// with them. A platform that hands a close over at once meets closeEvent, which keeps
// it here instead.
//
// A screen reader asks in many small calls, each sent once the last is answered, which
// the desktop's accessibility bus queues to this thread. Answered one per pass, a single
// question would take a pass per call; so while such calls keep coming, the pass stays
// with them, until they pause or the pass has lasted long enough.
void QtWizardView::ProcessWindowMessages() {
  if (holdingInput_) return;
  holdingInput_ = true;
  QueuedCallCounter calls;
  QCoreApplication::instance()->installEventFilter(&calls);
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  QElapsedTimer spent;
  spent.start();
  while (calls.count > 0 && spent.elapsed() < kConversationMs) {
    calls.count = 0;
    QTimer pause;
    pause.setSingleShot(true);
    pause.start(kConversationPauseMs);
    while (pause.isActive() && calls.count == 0)
      QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents |
                                      QEventLoop::WaitForMoreEvents);
  }
  QCoreApplication::instance()->removeEventFilter(&calls);
  holdingInput_ = false;
  if (!busy_) CloseIfAsked();
}

void QtWizardView::CloseIfAsked() {
  if (!std::exchange(closeAsked_, false)) return;
  close();
}

bool QtWizardView::Checked(ControlId control) const {
  auto* button = qobject_cast<QAbstractButton*>(Control(control));
  return button && button->isChecked();
}

std::string QtWizardView::Text(ControlId control) const {
  QWidget* w = Control(control);
  if (w == this) return ToUtf8(windowTitle());
  if (auto* folder = dynamic_cast<FolderField*>(w)) return ToUtf8(folder->text());
  if (auto* edit = qobject_cast<QLineEdit*>(w)) return ToUtf8(edit->text());
  if (auto* label = qobject_cast<QLabel*>(w)) return ToUtf8(label->text());
  if (auto* button = qobject_cast<QAbstractButton*>(w)) return ToUtf8(button->text());
  return {};
}

void QtWizardView::SetText(ControlId control, std::string_view text) {
  QWidget* w = Control(control);
  const QString value = FromUtf8(text);
  if (w == this)
    setWindowTitle(value);
  else if (auto* folder = dynamic_cast<FolderField*>(w))
    folder->setText(value);
  else if (auto* edit = qobject_cast<QLineEdit*>(w))
    edit->setText(value);
  else if (auto* label = dynamic_cast<DesignLabel*>(w))
    label->SetFittedText(value);
  else if (auto* button = qobject_cast<QAbstractButton*>(w))
    button->setText(value);
}

std::int32_t QtWizardView::AsInteger(ControlId control) const {
  return ParseWholeNumber(Text(control));
}

char QtWizardView::Drive() const {
  return drives_ ? drives_->Drive() : '\0';
}

void QtWizardView::SetDrive(char letter) {
  if (drives_) drives_->SetDrive(letter);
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
  progressBar_->setRange(0, progressMax_ == 0 ? 0 : kBarSteps);
  int steps = 0;
  if (progressMax_ > 0 && progressPosition_ > 0) {
    const std::int64_t position = std::min(progressPosition_, progressMax_);
    steps = static_cast<int>(static_cast<long double>(position) * kBarSteps /
                             static_cast<long double>(progressMax_));
  }
  progressBar_->setValue(steps);
}

void QtWizardView::ReloadDrives() {
  if (drives_) drives_->Fill(files_);
}

void QtWizardView::Close() {
  close();
}

bool QtWizardView::AskQuestion(std::string_view caption, std::string_view message,
                               DefaultAnswer preselected) {
  return AskYesNo(this, caption, message, preselected == DefaultAnswer::Yes);
}

void QtWizardView::ShowErrorBox(std::string_view caption, std::string_view message,
                                ErrorBoxKind kind) {
  ShowErrorMessage(QApplication::activeWindow(), caption, message, kind == ErrorBoxKind::Error);
}

void QtWizardView::closeEvent(QCloseEvent* event) {
  if (holdingInput_) {
    closeAsked_ = true;
    event->ignore();
    return;
  }
  closed_ = true;
  event->accept();
  if (onClosed_) onClosed_();
}

void QtWizardView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (const QScreen* screen = this->screen()) {
    const QRect area = screen->availableGeometry();
    move(area.center() - QPoint(frameGeometry().width() / 2, frameGeometry().height() / 2));
  }
}

}  // namespace setup
