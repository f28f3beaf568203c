#include "platform/qt/FormBuilder_posix.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QFrame>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QStackedWidget>
#include <algorithm>
#include <string_view>
#include <vector>

#include "platform/qt/DesignLabel_posix.h"
#include "platform/qt/DriveField_posix.h"
#include "platform/qt/EnterKey_posix.h"
#include "platform/qt/FolderField_posix.h"
#include "platform/qt/WindowFonts_posix.h"

namespace setup {
namespace {

QString FromUtf8(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The button bar: a plain strip with one line along its top edge.
class ButtonBar final : public QFrame {
 public:
  using QFrame::QFrame;

 protected:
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
    if (IsPlainEnter(*event)) {
      event->accept();
      click();
      return;
    }
    QPushButton::keyPressEvent(event);
  }
};

// A radio button or check box that leaves Return and Enter to the window, which presses
// its front button with them, whatever keys the desktop's theme lets press a button
// (GNOME's and GTK's take Return and Enter too, which would swallow them here). Space
// still chooses it. Its indicator stands on the window's white, so it takes the window's
// own pair of colours: a dark theme's dark field would make an empty circle look
// filled, as if chosen.
template <typename Choice>
class ChoiceButton final : public Choice {
 public:
  ChoiceButton(const QString& text, QWidget* parent) : Choice(text, parent) {
    QPalette palette = this->palette();
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::Text, Qt::black);
    palette.setColor(QPalette::Disabled, QPalette::Base, QColor(0xf0, 0xf0, 0xf0));
    palette.setColor(QPalette::Disabled, QPalette::Text, QColor(0x6d, 0x6d, 0x6d));
    this->setPalette(palette);
  }

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    if (IsPlainEnter(*event)) {
      event->ignore();
      return;
    }
    Choice::keyPressEvent(event);
  }
  void keyReleaseEvent(QKeyEvent* event) override {
    if (IsPlainEnter(*event)) {
      event->ignore();
      return;
    }
    Choice::keyReleaseEvent(event);
  }
};

// The window's own colours, whatever the desktop's theme: black text on white, so that
// a dark theme's light text never lands on the designed white. Buttons, fields and lists
// keep the theme's own pairs of colours, each readable on itself.
QPalette DesignedPalette(QPalette palette) {
  palette.setColor(QPalette::Window, Qt::white);
  palette.setColor(QPalette::WindowText, Qt::black);
  palette.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x6d, 0x6d, 0x6d));
  palette.setColor(QPalette::ToolTipBase, QColor(0xff, 0xff, 0xe1));
  palette.setColor(QPalette::ToolTipText, Qt::black);
  return palette;
}

class Builder {
 public:
  Builder(const FormResource& design, const FileSystem& files,
          const std::function<void(ControlId)>& onClick)
      : design_(design), files_(files), onClick_(onClick) {}

  FormWidgets Build(QWidget* form) {
    const ComponentDesign& d = design_.components.front();
    form->setObjectName(FromUtf8(d.name));
    form->setWindowTitle(FromUtf8(d.text));
    form->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    form->setFixedSize(d.width, d.height);
    form->setFont(WindowFont());
    form->setPalette(DesignedPalette(form->palette()));
    form->setAutoFillBackground(true);
    widgets_.emplace(d.id, form);
    BuildChildren(d, form);
    TieLabels();
    ChainTabs();
    return std::move(widgets_);
  }

 private:
  void BuildChildren(const ComponentDesign& parent, QWidget* widget) {
    for (const auto* child : design_.ChildrenOf(parent.name)) {
      QWidget* built = Build(*child, widget);
      if (!built) continue;
      widgets_.emplace(child->id, built);
      BuildChildren(*child, built);
    }
  }

  QWidget* Make(const ComponentDesign& d, QWidget* parent) {
    const QString text = FromUtf8(d.text);
    switch (d.kind) {
      case ControlKind::Form:
      case ControlKind::NonVisual:
        return nullptr;
      case ControlKind::Image:
        return new QWidget(parent);  // holds no picture: the white background shows
      case ControlKind::Notebook:
        return new QStackedWidget(parent);
      case ControlKind::Page: {
        auto* pages = qobject_cast<QStackedWidget*>(parent);
        auto* page = new QWidget(parent);
        if (pages) pages->addWidget(page);
        return page;
      }
      case ControlKind::ButtonBar:
        return new ButtonBar(parent);
      case ControlKind::Button: {
        auto* button = new PushButton(text, parent);
        button->setAutoDefault(false);
        return button;
      }
      case ControlKind::Label: {
        // Read out as a heading, not as plain text: marked before its text is set, when
        // a screen reader may first ask for it.
        auto* label = new DesignLabel(QString(), d.wraps, parent);
        if (d.heading) label->setProperty(kHeadingProperty, true);
        label->setText(text);
        if (d.red) {
          QPalette red = label->palette();
          red.setColor(QPalette::WindowText, Qt::red);
          label->setPalette(red);
        }
        return label;
      }
      case ControlKind::RadioButton: {
        auto* radio = new ChoiceButton<QRadioButton>(text, parent);
        radio->setChecked(d.checked);
        return radio;
      }
      case ControlKind::CheckBox: {
        auto* box = new ChoiceButton<QCheckBox>(text, parent);
        box->setChecked(d.checked);
        return box;
      }
      case ControlKind::Edit:
        return new QLineEdit(text, parent);
      case ControlKind::NumericEdit: {
        auto* edit = new QLineEdit(text, parent);
        edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        edit->setValidator(new QRegularExpressionValidator(
            QRegularExpression(QStringLiteral("[+-]?[0-9]*")), edit));
        return edit;
      }
      case ControlKind::DriveList:
        return new DriveField(files_, parent);
      case ControlKind::DirectoryEdit:
        return new FolderField(text, d.height, files_, parent);
      case ControlKind::ProgressBar: {
        auto* bar = new QProgressBar(parent);
        bar->setTextVisible(false);
        return bar;
      }
    }
    return nullptr;
  }

  QWidget* Build(const ComponentDesign& d, QWidget* parent) {
    QWidget* w = Make(d, parent);
    if (!w) return nullptr;
    w->setObjectName(FromUtf8(d.name));
    if (d.kind != ControlKind::Page) w->setGeometry(d.left, d.top, d.width, d.height);
    w->setFont(d.heading ? HeadingFont() : WindowFont());
    if (auto* label = dynamic_cast<DesignLabel*>(w))
      label->Place(QRect(d.left, d.top, d.width, d.height));
    if (!d.visible) w->setVisible(false);
    if (auto* button = qobject_cast<QAbstractButton*>(w))
      QObject::connect(button, &QAbstractButton::clicked, button,
                       [onClick = onClick_, id = d.id] { onClick(id); });
    return w;
  }

  // Each label names the control the design ties it to, or explains it.
  void TieLabels() {
    auto named = [&](std::string_view name) -> QWidget* {
      const auto control =
          std::find_if(design_.components.begin(), design_.components.end(),
                       [&](const ComponentDesign& other) { return other.name == name; });
      return control == design_.components.end() ? nullptr : widgets_.at(control->id);
    };
    for (const auto& c : design_.components) {
      const auto built = widgets_.find(c.id);
      auto* label = built == widgets_.end() ? nullptr : dynamic_cast<DesignLabel*>(built->second);
      if (!label) continue;
      if (QWidget* control = c.focusControl.empty() ? nullptr : named(c.focusControl))
        label->Name(control);
      if (QWidget* control = c.describedControl.empty() ? nullptr : named(c.describedControl))
        label->Describe(control);
    }
  }

  // The tab chain: the controls of every page in page order, then the buttons; a folder
  // field's chooser button right after its field.
  void ChainTabs() {
    std::vector<QWidget*> chain;
    auto addInTabOrder = [&](std::string_view parent) {
      std::vector<const ComponentDesign*> children = design_.ChildrenOf(parent);
      std::stable_sort(children.begin(), children.end(),
                       [](auto* a, auto* b) { return a->tabOrder < b->tabOrder; });
      for (const auto* child : children) {
        if (child->tabOrder < 0) continue;
        QWidget* w = widgets_.at(child->id);
        chain.push_back(w);
        if (auto* folder = dynamic_cast<FolderField*>(w)) chain.push_back(folder->ChooserButton());
      }
    };
    if (const auto* pages = design_.WithRole(ControlRole::PageContainer))
      for (const auto* page : design_.PagesOf(pages->name)) addInTabOrder(page->name);
    if (const auto* next = design_.WithRole(ControlRole::NextButton)) addInTabOrder(next->parent);
    for (std::size_t i = 1; i < chain.size(); ++i) QWidget::setTabOrder(chain[i - 1], chain[i]);
  }

  const FormResource& design_;
  const FileSystem& files_;
  const std::function<void(ControlId)>& onClick_;
  FormWidgets widgets_;
};

}  // namespace

FormWidgets BuildForm(const FormResource& design, const FileSystem& files, QWidget* form,
                      const std::function<void(ControlId)>& onClick) {
  return Builder(design, files, onClick).Build(form);
}

}  // namespace setup
