#include "panel_window.h"

#include <dlfcn.h>
#include <time.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QShortcut>
#include <QSpacerItem>
#include <QStyle>
#include <QStyleOptionMenuItem>
#include <QTextCursor>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QValidator>

#include <algorithm>
#include <map>
#include <utility>

#include "accelerators.h"
#include "accessible_names.h"
#include "app_icon.h"
#include "colours.h"
#include "focus_frame.h"
#include "screen_fit.h"
#include "status_text.h"

namespace gs::qt {

QString field_text(std::string_view bytes) {
    return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

QString multi_line(std::string_view bytes) {
    QString text = field_text(bytes);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

namespace {

// Printable characters of the files' character set only: what a field holds
// is written back byte for byte, so nothing may be typed that has no byte.
class FieldValidator final : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int&) const override {
        for (const QChar ch : input) {
            const char16_t u = ch.unicode();
            if (u < 0x20 || (u >= 0x7F && u < 0xA0) || u > 0xFF) return Invalid;
        }
        return Acceptable;
    }
};

// Up to the first NUL.
std::string_view to_nul(std::span<const char> bytes) {
    std::string_view s(bytes.data(), bytes.size());
    if (const auto nul = s.find('\0'); nul != std::string_view::npos) s = s.substr(0, nul);
    return s;
}

std::string_view trim_right(std::string_view s) {
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
}

bool is_field_input(Kind k) {
    return k == Kind::text || k == Kind::password || k == Kind::check_box || k == Kind::list;
}

bool is_colour(char c) {
    return c != ' ' && c != '\0' && valid_colour(c);
}

// Stands in for a picture whose file cannot be found: a document with an
// arrow up and an arrow down, the sign of a transfer.
QPixmap drawn_picture(int size) {
    const qreal dpr = qApp ? qApp->devicePixelRatio() : 1.0;
    QPixmap pm(QSize(size, size) * dpr);
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = size;
    p.setPen(QPen(QColor(0x40, 0x40, 0x40), s / 40));
    p.setBrush(QColor(0xF4, 0xF4, 0xF0));
    p.drawRoundedRect(QRectF(s * 0.18, s * 0.08, s * 0.64, s * 0.84), s * 0.04, s * 0.04);
    auto arrow = [&](qreal x, bool up, QColor colour) {
        QPainterPath path;
        const qreal top = s * 0.22, bottom = s * 0.78, w = s * 0.1, head = s * 0.16;
        if (up) {
            path.moveTo(x, top);
            path.lineTo(x + head, top + head);
            path.lineTo(x + w / 2, top + head);
            path.lineTo(x + w / 2, bottom);
            path.lineTo(x - w / 2, bottom);
            path.lineTo(x - w / 2, top + head);
            path.lineTo(x - head, top + head);
        } else {
            path.moveTo(x, bottom);
            path.lineTo(x + head, bottom - head);
            path.lineTo(x + w / 2, bottom - head);
            path.lineTo(x + w / 2, top);
            path.lineTo(x - w / 2, top);
            path.lineTo(x - w / 2, bottom - head);
            path.lineTo(x - head, bottom - head);
        }
        path.closeSubpath();
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        p.drawPath(path);
    };
    arrow(s * 0.38, true, QColor(0x1F, 0x5F, 0xBF));
    arrow(s * 0.62, false, QColor(0x2E, 0x8B, 0x3E));
    return pm;
}

const char kAnchor = 0;

QString library_folder() {
    Dl_info info{};
    if (dladdr(&kAnchor, &info) == 0 || !info.dli_fname) return {};
    return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath();
}

// A picture field names a file: looked for in the current directory, then
// beside the program's modules, in the case given and in upper and lower case.
QPixmap load_picture(const QString& name, int size) {
    if (!name.isEmpty()) {
        const QStringList folders{QDir::currentPath(), library_folder(), QCoreApplication::applicationDirPath()};
        for (const QString& folder : folders) {
            if (folder.isEmpty()) continue;
            for (const QString& n : {name, name.toUpper(), name.toLower()}) {
                QPixmap pm;
                if (QFileInfo(QDir(folder), n).isFile() && pm.load(QDir(folder).filePath(n))) {
                    if (pm.height() > size) pm = pm.scaledToHeight(size, Qt::SmoothTransformation);
                    return pm;
                }
            }
        }
    }
    return drawn_picture(size);
}

int char_width(const QWidget* w, int chars) {
    const QFontMetrics fm = w->fontMetrics();
    return fm.averageCharWidth() * chars + fm.horizontalAdvance(QLatin1Char('M'));
}

// The width that shows every entry of a menu bar (its own size hint is the
// width it has, with the entries that do not fit behind an extension button).
int menu_bar_width(const QMenuBar& bar) {
    const QStyle* style = bar.style();
    const QFontMetrics fm = bar.fontMetrics();
    const int spacing = style->pixelMetric(QStyle::PM_MenuBarItemSpacing, nullptr, &bar);
    int width = 2 * (style->pixelMetric(QStyle::PM_MenuBarHMargin, nullptr, &bar) +
                     style->pixelMetric(QStyle::PM_MenuBarPanelWidth, nullptr, &bar));
    for (QAction* a : bar.actions()) {
        QStyleOptionMenuItem opt;
        opt.initFrom(&bar);
        opt.menuItemType = QStyleOptionMenuItem::Normal;
        opt.text = a->text();
        const QSize text = fm.size(Qt::TextShowMnemonic, a->text());
        width += style->sizeFromContents(QStyle::CT_MenuBarItem, &opt, text, &bar).width() + spacing;
    }
    return width + 8;
}

// A label that shows a field: room for `chars` characters from the start, so
// the panel does not jump as values change, and room for all of a longer
// value (the window grows rather than cut it).
class FieldLabel final : public QLabel {
public:
    explicit FieldLabel(int chars) : chars_(chars) {}
    [[nodiscard]] QSize minimumSizeHint() const override {
        QSize hint = QLabel::minimumSizeHint();
        hint.setWidth(std::max(hint.width(), char_width(this, chars_)));
        return hint;
    }
    [[nodiscard]] QSize sizeHint() const override {
        QSize hint = QLabel::sizeHint();
        hint.setWidth(std::max(hint.width(), char_width(this, chars_)));
        return hint;
    }

private:
    int chars_;
};

constexpr int kLongestShownField = 40;  // wider fields scroll inside this width

// A long fixed text, wrapped at a fixed width. The grid would ask a label for
// its height at the width of its cells, wider than the label when it spans
// columns, and cut its last lines; at a fixed width its size hint is the
// height of the lines as drawn.
class WrappedLabel final : public QLabel {
public:
    using QLabel::QLabel;
    [[nodiscard]] bool hasHeightForWidth() const override { return false; }
};

}  // namespace

PanelWindow::PanelWindow(const PanelDef& def, std::uint32_t handle)
    : def_(def), handle_(handle), last_source_(&def), title_(def.title) {
    setWindowTitle(window_title(def_.def().title));
    setWindowIcon(application_icon());
    setWindowModality(Qt::ApplicationModal);
    setObjectName(field_text(def_.def().name));
    QPalette readable = palette();
    make_readable(readable);
    setPalette(readable);
    build();
}

QString PanelWindow::window_title(std::string_view title) const {
    // A task bar shows which program a main window belongs to.
    QString text = field_text(title);
    if (def_.def().window == WindowKind::main && !text.isEmpty()) text += QStringLiteral(" - VELXFR");
    return text;
}

QString PanelWindow::panel_title() const {
    return field_text(title_);
}

PanelWindow::~PanelWindow() {
    if (loop_) loop_->quit();
}

bool PanelWindow::same_layout(const PanelDef& def) {
    if (&def == last_source_ && def.controls.size() == def_.size()) return true;
    if (signature(def) != def_.signature()) return false;
    last_source_ = &def;
    return true;
}

int PanelWindow::list_number(std::size_t control_index) const {
    int n = 0;
    for (std::size_t i = 0; i <= control_index && i < def_.size(); ++i)
        if (def_.control(i).kind == Kind::list) ++n;
    return n;
}

namespace {

// Layout numbers, in pixels unless they say characters.
constexpr int kColumnGap = 10;
constexpr int kRowGap = 6;
constexpr std::size_t kWrapCaptionsOver = 70;  // characters; longer fixed texts wrap
constexpr int kWrappedCaptionChars = 56;       // the width a wrapped text keeps
constexpr int kWidestFieldLabel = 80;          // wider label fields take what their value needs
constexpr int kFieldLabelChars = 50;           // the room a label field keeps from the start
constexpr int kShortField = 12;                // characters: codes and IDs, a fixed width
constexpr int kEditPadding = 8;
constexpr int kListRowsShown = 8;  // a list without a height shows this many rows at most
constexpr int kListRowPadding = 6;
constexpr int kListHeadingPadding = 24;
constexpr int kWidestListChars = 60;
constexpr int kButtonChars = 9;  // the narrowest button with a caption
constexpr int kArrowPadding = 4;
constexpr int kGaugeChars = 40;
constexpr int kFewestTextLines = 3;
constexpr int kWidestTextChars = 80;
constexpr int kTextHeightPadding = 12;
constexpr int kTextWidthPadding = 16;

bool is_menu_kind(Kind k) {
    return k == Kind::menu || k == Kind::menu_item || k == Kind::sub_menu;
}

QWidget* make_label(const Control& c) {
    QLabel* label = nullptr;
    if (c.has_field()) {
        label = new FieldLabel(c.width <= kWidestFieldLabel ? std::min<int>(c.width, kFieldLabelChars) : 0);
    } else if (c.caption.size() > kWrapCaptionsOver) {
        label = new WrappedLabel(multi_line(c.caption));
    } else {
        label = new QLabel(multi_line(c.caption));
    }
    label->setTextFormat(Qt::PlainText);  // a field's value is never markup
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    if (c.has_field()) mark_status_text(*label);
    if (!c.has_field() && c.caption.size() > kWrapCaptionsOver) {
        label->setWordWrap(true);
        label->setFixedWidth(char_width(label, kWrappedCaptionChars));
    }
    return label;
}

QWidget* make_edit(const Control& c) {
    auto* edit = new QLineEdit();
    edit->setMaxLength(c.width);
    edit->setValidator(new FieldValidator(edit));
    if (c.is_secret()) edit->setEchoMode(QLineEdit::Password);
    const int shown = std::min<int>(c.width, kLongestShownField);
    edit->setMinimumWidth(char_width(edit, shown) + kEditPadding);
    const bool is_short = c.width <= kShortField;
    edit->setSizePolicy(is_short ? QSizePolicy::Fixed : QSizePolicy::Expanding, QSizePolicy::Fixed);
    if (is_short) {
        // Short fields hold codes and IDs: room for their widest characters.
        const QFontMetrics fm = edit->fontMetrics();
        edit->setFixedWidth(fm.horizontalAdvance(QLatin1Char('W')) * std::max(shown, 4) * 4 / 5 +
                            fm.horizontalAdvance(QLatin1Char('M')) + kEditPadding);
    }
    if (!c.help_text.empty()) edit->setToolTip(field_text(c.help_text));
    return edit;
}

// A heading nobody gave: blank, or the name a grid gives an unnamed column
// ("Col-01").
bool unnamed_heading(std::string_view heading) {
    heading = trim_right(heading);
    if (heading.empty()) return true;
    if (heading.substr(0, 4) != "Col-" || heading.size() == 4) return false;
    return std::all_of(heading.begin() + 4, heading.end(), [](char ch) { return ch >= '0' && ch <= '9'; });
}

void add_headings(QTreeWidget& tree, const Control& c) {
    QStringList headings;
    for (const Column& col : c.columns) headings << field_text(col.heading);
    // One unnamed column is the whole row: a header would only say "Col-01".
    if (headings.isEmpty() || (c.columns.size() == 1 && unnamed_heading(c.columns.front().heading))) {
        tree.setColumnCount(1);
        tree.setHeaderHidden(true);
        return;
    }
    tree.setColumnCount(static_cast<int>(headings.size()));
    tree.setHeaderLabels(headings);
    tree.header()->setStretchLastSection(true);
    for (int col = 0; col < static_cast<int>(c.columns.size()); ++col) {
        const int chars = c.columns[static_cast<std::size_t>(col)].width;
        const int head = tree.fontMetrics().horizontalAdvance(headings[col]) + kListHeadingPadding;
        tree.setColumnWidth(col, std::max(char_width(&tree, chars), head));
    }
}

// Room for every column at the width its table gives it, and for the scroll
// bar a long list shows, so no heading or cell is cut.
int columns_width(const QTreeWidget& tree) {
    if (tree.isHeaderHidden()) return 0;
    int width = 0;
    for (int col = 0; col < tree.columnCount(); ++col) width += tree.columnWidth(col);
    return width + 2 * tree.frameWidth() + tree.verticalScrollBar()->sizeHint().width();
}

QTreeWidget* make_list(const Control& c) {
    auto* tree = new QTreeWidget();
    tree->setRootIsDecorated(false);
    tree->setUniformRowHeights(true);
    tree->setSelectionMode(QAbstractItemView::SingleSelection);
    tree->setAllColumnsShowFocus(true);
    add_headings(*tree, c);
    const int visible = c.lines > 1 ? c.lines : std::min<int>(c.rows, kListRowsShown);
    const int row_h = tree->fontMetrics().height() + kListRowPadding;
    const int header_h = tree->isHeaderHidden() ? kListRowPadding : row_h + kListRowPadding;
    tree->setMinimumHeight(row_h * visible + header_h);
    tree->setMinimumWidth(
        std::max(char_width(tree, std::min<int>(c.row_width, kWidestListChars)), columns_width(*tree)));
    return tree;
}

QWidget* make_picture() {
    auto* label = new QLabel();
    label->setAlignment(Qt::AlignCenter);
    return label;
}

QWidget* make_gauge() {
    auto* bar = new QProgressBar();
    bar->setRange(0, 100);
    bar->setValue(0);
    bar->setTextVisible(true);
    bar->setMinimumWidth(char_width(bar, kGaugeChars));
    return bar;
}

// The width a wrapped text view wraps at: its characters (80 at most), or
// less on a screen that has not the room, so that it wraps more rather than
// run off the screen's edge.
constexpr int kFewestWrappedChars = 30;
constexpr int kScreenMarginForText = 64;  // the window's margins and frame around the view
int wrapped_text_width(const QPlainTextEdit& view, const Control& c) {
    const QFontMetrics fm(view.font());
    const int digit = fm.horizontalAdvance(QLatin1Char('0'));
    int width = digit * std::min<int>(c.width, kWidestTextChars);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const int room = room_on(screen->availableGeometry()).width() - kScreenMarginForText -
                         view.verticalScrollBar()->sizeHint().width() - kTextWidthPadding;
        width = std::min(width, room);
    }
    return std::max(width, digit * kFewestWrappedChars);
}

QWidget* make_text_view(const Control& c) {
    auto* view = new QPlainTextEdit();
    view->setReadOnly(true);
    // Read line by line with the keyboard: a cursor that moves, Tab to leave.
    view->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
    view->setTabChangesFocus(true);
    view->setFocusPolicy(Qt::StrongFocus);
    view->setUndoRedoEnabled(false);
    if (c.wraps) {
        // A message is read whole: words wrap, and a long word (a fingerprint) breaks anywhere.
        view->setLineWrapMode(QPlainTextEdit::WidgetWidth);
        view->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    } else {
        view->setLineWrapMode(QPlainTextEdit::NoWrap);
    }
    view->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    const QFontMetrics fm(view->font());
    const int lines = std::max<int>(c.lines, kFewestTextLines);
    view->setMinimumHeight(fm.lineSpacing() * lines + kTextHeightPadding);
    const int text_width = c.wraps ? wrapped_text_width(*view, c)
                                   : fm.horizontalAdvance(QLatin1Char('0')) * std::min<int>(c.width, kWidestTextChars);
    view->setMinimumWidth(text_width + view->verticalScrollBar()->sizeHint().width() + kTextWidthPadding);
    return view;
}

// Where a control sits in its grid cell.
Qt::Alignment cell_alignment(const Control& c) {
    switch (c.kind) {
        case Kind::label:
        case Kind::check_box:
            return Qt::AlignLeft | Qt::AlignVCenter;
        case Kind::button:
            return Qt::AlignCenter;
        case Kind::text:
        case Kind::password:
            return c.width <= kShortField ? (Qt::AlignLeft | Qt::AlignVCenter) : Qt::Alignment();
        case Kind::text_view:
        case Kind::list:
        case Kind::gauge:
        case Kind::picture:
            return {};
        default:
            return Qt::AlignVCenter;
    }
}

}  // namespace

void PanelWindow::scan_controls() {
    for (std::size_t i = 0; i < def_.size(); ++i) {
        const Control& c = def_.control(i);
        if (is_menu_kind(c.kind)) has_menu_ = true;
        if (c.kind == Kind::list) has_list_ = true;
        if (c.kind == Kind::gauge)
            gauges_.push_back({c.field, field_offset(def_.def(), c.field), field_width(def_.def(), c.field)});
        if (is_field_input(c.kind) || c.kind == Kind::button || c.kind == Kind::menu_item || c.kind == Kind::shortcut)
            progress_only_ = false;
    }
    attributes_ = static_cast<std::size_t>(attribute_count(def_.def()));
}

bool PanelWindow::is_main_panel() const {
    // A main panel has a menu bar: the user works in it for a while and may
    // want it larger. Every other panel is a dialog (FTPERROR's text area is
    // a message, not a summary to read at length).
    return has_menu_;
}

void PanelWindow::set_window_kind() {
    if (is_main_panel()) {
        setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                       Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    } else {
        setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    }
}

QWidget* PanelWindow::make_check_box(const Control& c) {
    auto* box = new QCheckBox(field_text(c.caption));
    connect(box, &QCheckBox::clicked, this, [this, n = bound_.size()] {
        if (def_.control(bound_[n].index).event != 0) activate(n);
    });
    return box;
}

QWidget* PanelWindow::make_list_widget(const Control& c) {
    QTreeWidget* tree = make_list(c);
    connect(tree, &QTreeWidget::itemSelectionChanged, this, [this, n = bound_.size()] {
        if (def_.control(bound_[n].index).event != 0) activate(n);
    });
    return tree;
}

QWidget* PanelWindow::make_button(std::size_t index, const Control& c) {
    auto* button = new QPushButton(field_text(c.caption));
    button->setAutoDefault(false);
    if (c.caption.size() <= 1) {  // a browse arrow
        button->setFixedWidth(button->sizeHint().height() + kArrowPadding);
    } else {
        button->setMinimumWidth(std::max(button->sizeHint().width(), char_width(button, kButtonChars)));
        // Enter presses the first button of a dialog panel; on a main panel
        // (menu bar) or a list panel it starts nothing.
        if (default_button_ < 0 && !has_list_ && !has_menu_) default_button_ = static_cast<int>(index);
    }
    if (!c.help_text.empty()) button->setToolTip(field_text(c.help_text));
    button->setObjectName(QStringLiteral("button%1").arg(c.event));
    connect(button, &QPushButton::clicked, this, [this, n = bound_.size()] { activate(n); });
    if (static_cast<int>(index) == default_button_) button->setDefault(true);
    return button;
}

void PanelWindow::make_shortcut(const Control& c) {
    const QKeySequence keys = QKeySequence::fromString(field_text(c.caption), QKeySequence::PortableText);
    auto* shortcut = new QShortcut(keys, this);
    connect(shortcut, &QShortcut::activated, this, [this, n = bound_.size()] { activate(n); });
}

QWidget* PanelWindow::make_widget(std::size_t index, const Control& c) {
    switch (c.kind) {
        case Kind::label:
            return make_label(c);
        case Kind::text:
        case Kind::password:
            return make_edit(c);
        case Kind::check_box:
            return make_check_box(c);
        case Kind::list:
            return make_list_widget(c);
        case Kind::button:
            return make_button(index, c);
        case Kind::picture:
            return make_picture();
        case Kind::gauge:
            return make_gauge();
        case Kind::text_view:
            return make_text_view(c);
        case Kind::shortcut:
            make_shortcut(c);
            return nullptr;
        case Kind::menu:
        case Kind::sub_menu:
        case Kind::menu_item:
            break;  // the menu bar is built afterwards
    }
    return nullptr;
}

void PanelWindow::place(QWidget* w, const Control& c) {
    const std::pair<int, int> cell{std::max<int>(c.row, 1), std::max<int>(c.column, 1)};
    if (auto it = shared_cells_.find(cell); it != shared_cells_.end()) {
        it->second->addWidget(w);
    } else if (auto first = cells_.find(cell); first != cells_.end()) {
        // Two controls in one cell sit side by side.
        auto* holder = new QWidget();
        auto* row = new QHBoxLayout(holder);
        row->setContentsMargins(0, 0, 0, 0);
        grid_->replaceWidget(first->second, holder);
        row->addWidget(first->second);
        row->addWidget(w);
        row->addStretch(1);
        shared_cells_[cell] = row;
    } else {
        cells_[cell] = w;
        grid_->addWidget(w, cell.first - 1, cell.second - 1, 1, std::max<int>(c.column_span, 1), cell_alignment(c));
    }
}

void PanelWindow::name_controls() {
    const std::vector<AccessibleText> texts = accessible_texts(def_.def());
    for (Bound& b : bound_) {
        const AccessibleText& t = texts[b.index];
        if (!b.widget) continue;
        if (!t.name.isEmpty()) b.widget->setAccessibleName(t.name);
        if (t.name_field != 0 || !t.description_fields.empty())
            named_by_fields_.push_back({static_cast<std::size_t>(&b - bound_.data()), t});
    }
    name_from_fields();
}

void PanelWindow::name_from_fields() {
    // A check box named by the label field beside it (a type's caption) and
    // described by the ones after it (its result line).
    auto shown = [this](int field) {
        for (const Bound& b : bound_)
            if (b.widget && def_.control(b.index).field == field && def_.control(b.index).kind == Kind::label)
                return multi_line(b.shown).simplified();
        return QString();
    };
    for (const NamedByFields& n : named_by_fields_) {
        QWidget* w = bound_[n.bound].widget;
        if (n.text.name_field != 0) {
            const QString name = shown(n.text.name_field);
            const QString wanted = name.isEmpty() ? n.text.name : name;
            if (w->accessibleName() != wanted) w->setAccessibleName(wanted);
        }
        QStringList description;
        for (const int field : n.text.description_fields)
            if (const QString line = shown(field); !line.isEmpty()) description << line;
        const QString joined = description.join(QStringLiteral(". "));
        if (w->accessibleDescription() != joined) w->setAccessibleDescription(joined);
    }
}

void PanelWindow::assign_accelerators() {
    // The menu bar comes first in reading order, then the grid row by row.
    MnemonicSet window;
    if (menu_bar_) {
        for (QAction* a : menu_bar_->actions()) a->setText(window.claim(a->text()));
        for (QMenu* menu : menu_bar_->findChildren<QMenu*>()) {
            MnemonicSet items;
            for (QAction* a : menu->actions()) a->setText(items.claim(a->text()));
        }
    }
    std::vector<const Bound*> order;
    for (const Bound& b : bound_)
        if (qobject_cast<QAbstractButton*>(b.widget)) order.push_back(&b);
    std::stable_sort(order.begin(), order.end(), [this](const Bound* x, const Bound* y) {
        const Control& a = def_.control(x->index);
        const Control& b = def_.control(y->index);
        return std::pair(a.row, a.column) < std::pair(b.row, b.column);
    });
    for (const Bound* b : order) {
        auto* button = static_cast<QAbstractButton*>(b->widget);
        button->setText(window.claim(button->text()));
    }
}

void PanelWindow::build() {
    root_ = new QVBoxLayout(this);
    // The contents in a widget of their own, which a scroll area can take
    // over on a screen too small for the panel.
    body_ = new QWidget();
    grid_ = new QGridLayout(body_);
    grid_->setContentsMargins(0, 0, 0, 0);
    grid_->setHorizontalSpacing(kColumnGap);
    grid_->setVerticalSpacing(kRowGap);
    root_->addWidget(body_);
    scan_controls();
    set_window_kind();
    for (std::size_t i = 0; i < def_.size(); ++i) {
        const Control& c = def_.control(i);
        Bound b;
        b.index = i;
        if (QWidget* w = make_widget(i, c)) {
            if (c.has_field()) w->setObjectName(QStringLiteral("field%1").arg(c.field));
            b.widget = w;
            b.plain = w->palette();
            place(w, c);
        }
        bound_.push_back(std::move(b));
    }
    name_controls();
    // The text area and lists take the room a larger window gives.
    for (const Bound& b : bound_) {
        const Control& c = def_.control(b.index);
        if (c.kind == Kind::text_view || c.kind == Kind::list) grid_->setRowStretch(c.row - 1, 1);
    }
    if (has_menu_) {
        build_menus();
        // Every drop-down of the menu bar stays in view.
        menu_room_ = new QSpacerItem(menu_bar_width(*menu_bar_), 0, QSizePolicy::Fixed, QSizePolicy::Fixed);
        root_->addItem(menu_room_);
    }
    assign_accelerators();
    frame_focused_views(*this);
    // A dialog keeps the size its contents need; a main panel may grow.
    root_->setSizeConstraint(is_main_panel() ? QLayout::SetMinimumSize : QLayout::SetFixedSize);
    cells_.clear();
    shared_cells_.clear();
}

void PanelWindow::build_menus() {
    menu_bar_ = new QMenuBar(this);
    menu_bar_->setNativeMenuBar(false);
    root_->setMenuBar(menu_bar_);
    QMenu* menus[2] = {nullptr, nullptr};  // the open drop-down at levels 1 and 2
    for (Bound& b : bound_) {
        const Control& c = def_.control(b.index);
        const QString caption = field_text(c.caption);
        if (c.kind == Kind::menu) {
            menus[0] = menu_bar_->addMenu(caption);
            menus[0]->setToolTipsVisible(true);
            menus[1] = nullptr;
        } else if (c.kind == Kind::sub_menu) {
            QMenu* parent = menus[0];
            menus[1] = parent ? parent->addMenu(caption) : menu_bar_->addMenu(caption);
            menus[1]->setToolTipsVisible(true);
        } else if (c.kind == Kind::menu_item) {
            QAction* action = nullptr;
            if (c.level == 0) {
                action = menu_bar_->addAction(caption);
                menus[0] = menus[1] = nullptr;
            } else if (c.level == 1 && menus[0]) {
                action = menus[0]->addAction(caption);
                menus[1] = nullptr;
            } else if (menus[1]) {
                action = menus[1]->addAction(caption);
            } else {
                action = menu_bar_->addAction(caption);
            }
            action->setObjectName(QStringLiteral("menu%1").arg(c.event));
            if (!c.help_text.empty()) {
                action->setToolTip(field_text(c.help_text));
                action->setStatusTip(field_text(c.help_text));
            }
            const std::size_t n = static_cast<std::size_t>(&b - bound_.data());
            connect(action, &QAction::triggered, this, [this, n] { activate(n); });
            b.action = action;
        }
    }
}

void PanelWindow::apply_colours(Bound& b, const ControlBlock& control, int field, bool is_protected) {
    const ColourPair pair = control.colours(field);
    const int state = (static_cast<unsigned char>(pair.foreground) << 8) | static_cast<unsigned char>(pair.background) |
                      (is_protected ? 1 << 16 : 0);
    if (state == b.colour_state) return;
    b.colour_state = state;
    QPalette pal = b.plain;
    const Kind k = def_.control(b.index).kind;
    if (is_colour(pair.foreground)) {
        const QColor fg = palette_colour(pair.foreground);
        for (auto role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText}) pal.setColor(role, fg);
    }
    if (is_colour(pair.background)) {
        const QColor bg = palette_colour(pair.background);
        for (auto role : {QPalette::Base, QPalette::Window, QPalette::Button}) pal.setColor(role, bg);
    } else if (is_protected && (k == Kind::text || k == Kind::password)) {
        // A protected field looks read-only, as on the desktop it came from.
        pal.setColor(QPalette::Base, pal.color(QPalette::Window));
    }
    b.widget->setAutoFillBackground(is_colour(pair.background) && k == Kind::label);
    b.widget->setPalette(pal);
}

void PanelWindow::load(const PanelCall& call) {
    deferred_ = false;
    load_from(call.control, call.fields, &call.lists, call.definition.title);
}

namespace {
// The whole field area: the fields lie from offset 0 in field order.
std::span<char> whole_fields(const FieldArea& fields, const PanelDef& def) {
    if (field_count(def) == 0) return {};
    return {fields.bytes(1).data(), field_area_size(def)};
}
}  // namespace

namespace {
int gauge_percent(std::span<const char> bytes) {
    int percent = 0;
    for (const char ch : trim_right(to_nul(bytes))) {
        if (ch == ' ') continue;
        if (ch < '0' || ch > '9') break;
        percent = std::min(percent * 10 + (ch - '0'), 1000);
    }
    return std::clamp(percent, 0, 100);
}
}  // namespace

PanelWindow::Clock::time_point PanelWindow::now() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
    return Clock::time_point(std::chrono::seconds(ts.tv_sec) + std::chrono::nanoseconds(ts.tv_nsec));
}

std::span<char> PanelWindow::field_area(const PanelCall& call) const {
    return whole_fields(call.fields, def_.def());
}

bool PanelWindow::must_draw(const PanelCall& call, std::span<const char> fields) const {
    if (call.definition.title != title_) return true;
    for (const Gauge& g : gauges_) {
        if (g.offset + g.width > fields.size() || gauge_percent(fields.subspan(g.offset, g.width)) != 100) continue;
        const QWidget* w = field_widget(g.field);
        if (w && static_cast<const QProgressBar*>(w)->value() != 100) return true;
    }
    return false;
}

void PanelWindow::defer(const PanelCall& call, std::span<const char> fields) {
    // Only what a refresh draws: the attribute entries, the focus and the fields.
    std::copy_n(call.control.attributes, attributes_, deferred_control_.attributes);
    deferred_control_.focus = call.control.focus;
    deferred_fields_.assign(fields.begin(), fields.end());
    if (call.definition.title != deferred_title_) deferred_title_.assign(call.definition.title);
    deferred_ = true;
}

void PanelWindow::load_deferred() {
    if (!deferred_) return;
    deferred_ = false;
    const FieldArea fields(def_.def(), deferred_fields_);
    load_from(deferred_control_, fields, nullptr, deferred_title_);
}

namespace {

// True when the label shows something new.
bool load_label(PanelWindow::Shown& shown, QLabel& label, const Control& c, const FieldArea& fields) {
    const std::string_view value = trim_right(to_nul(fields.bytes(c.field)));
    if (value == shown) return false;
    shown.assign(value);
    label.setText(c.is_secret() && !value.empty() ? QString(8, QChar(0x25CF)) : multi_line(value));
    return true;
}

// A wrapping view grows to show its whole text at the width it keeps (up to
// three times its own height; beyond that it scrolls), so a message is read at once.
void fit_wrapped_height(QPlainTextEdit& view, const Control& c) {
    const QFontMetrics fm(view.font());
    const QRect needed = fm.boundingRect(QRect(0, 0, wrapped_text_width(view, c), 0),
                                         Qt::TextWordWrap | Qt::TextWrapAnywhere, view.toPlainText());
    const int least = std::max<int>(c.lines, kFewestTextLines);
    const int lines = std::clamp(needed.height() / std::max(1, fm.lineSpacing()) + 1, least, 3 * least);
    view.setMinimumHeight(fm.lineSpacing() * lines + kTextHeightPadding);
}

void load_text_view(PanelWindow::Shown& shown, QPlainTextEdit& view, const Control& c, const FieldArea& fields) {
    // A blank-padded text ends at its last character, not at the field's end.
    const std::string_view value = trim_right(to_nul(fields.bytes(c.field)));
    if (value == shown) return;
    const bool appended =
        !shown.empty() && value.size() > shown.size() && value.substr(0, shown.size()) == shown && shown.back() == '\n';
    if (appended) {
        // Only new lines: keep the view as it is and add them.
        QTextCursor end(view.document());
        end.movePosition(QTextCursor::End);
        end.insertText(multi_line(value.substr(shown.size())));
    } else {
        view.setPlainText(multi_line(value));
    }
    shown.assign(value);
    if (c.wraps) fit_wrapped_height(view, c);
    // The newest line stays in view.
    view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum());
}

}  // namespace

void PanelWindow::load_edit(Bound& b, const Control& c, const FieldArea& fields, bool is_protected) {
    auto* edit = static_cast<QLineEdit*>(b.widget);
    const QString value = field_text(fields.text(c.field));
    if (edit->text() != value) edit->setText(value);
    b.loaded = value;
    // Read-only, still reached with Tab so its value can be read out.
    edit->setReadOnly(is_protected);
}

void PanelWindow::load_picture_field(Bound& b, const Control& c, const FieldArea& fields) {
    const std::string_view value = fields.text(c.field);
    if (value == b.shown && b.loaded_checked) return;
    b.shown.assign(value);
    b.loaded_checked = true;  // drawn once at least
    static_cast<QLabel*>(b.widget)->setPixmap(load_picture(field_text(value), fontMetrics().height() * 4));
}

void PanelWindow::load_field(Bound& b, const Control& c, const FieldArea& fields, const ListArea* lists,
                             bool is_protected) {
    switch (c.kind) {
        case Kind::label: {
            auto& label = *static_cast<QLabel*>(b.widget);
            if (!load_label(b.shown, label, c, fields)) return;
            labels_changed_ = true;
            // A progress notice changes many times a second: its gauge speaks for it.
            if (!progress_only_) announce_status_change(label);
            return;
        }
        case Kind::text:
        case Kind::password:
            return load_edit(b, c, fields, is_protected);
        case Kind::check_box: {
            auto* box = static_cast<QCheckBox*>(b.widget);
            b.loaded_checked = fields.checked(c.field);
            box->setChecked(b.loaded_checked);
            box->setEnabled(!is_protected);
            return;
        }
        case Kind::list:
            if (lists) load_list(b, c, *lists, list_number(b.index));
            b.widget->setEnabled(!is_protected);
            return;
        case Kind::picture:
            return load_picture_field(b, c, fields);
        case Kind::gauge:
            static_cast<QProgressBar*>(b.widget)->setValue(gauge_percent(fields.bytes(c.field)));
            return;
        case Kind::text_view:
            return load_text_view(b.shown, *static_cast<QPlainTextEdit*>(b.widget), c, fields);
        default:
            return;
    }
}

void PanelWindow::load_from(const ControlBlock& control, const FieldArea& fields, const ListArea* lists,
                            std::string_view title) {
    if (title != title_) {
        title_.assign(title);
        setWindowTitle(window_title(title));
    }
    const PanelDef& def = def_.def();
    for (Bound& b : bound_) {
        const Control& c = def_.control(b.index);
        if (c.is_command()) {
            const bool enabled = !control.is_disabled(def, c);
            if (b.widget) b.widget->setEnabled(enabled);
            if (b.action) b.action->setEnabled(enabled);
            continue;
        }
        if (!c.has_field() || !b.widget) continue;
        const bool is_protected = control.is_protected(c.field);
        load_field(b, c, fields, lists, is_protected);
        apply_colours(b, control, c.field, is_protected);
    }
    if (labels_changed_) {
        if (!named_by_fields_.empty()) name_from_fields();
        // A longer value widens the window now, not after a round of events
        // from the grid's widget up to the window.
        grid_->activate();
        root_->activate();
    }
    labels_changed_ = false;
}

void PanelWindow::load_list(Bound& b, const Control& c, const ListArea& lists, int l) {
    auto* tree = static_cast<QTreeWidget*>(b.widget);
    const int count = lists.count(l);
    std::string rows;
    for (int r = 1; r <= count; ++r) {
        const std::span<char> row = lists.row(l, r);
        rows.append(row.data(), row.size());
    }
    const QSignalBlocker quiet(tree);
    if (rows != b.shown || tree->topLevelItemCount() != count) {
        b.shown = std::move(rows);
        tree->clear();
        QList<QTreeWidgetItem*> items;
        for (int r = 1; r <= count; ++r) {
            const std::span<char> row = lists.row(l, r);
            const std::string_view text(row.data(), row.size());
            QStringList cells;
            if (c.columns.empty()) {
                std::string plain(text);
                std::replace(plain.begin(), plain.end(), '\0', ' ');
                cells << field_text(trim_right(plain));
            } else {
                for (const Column& col : c.columns) {
                    const std::string_view cell = col.offset < text.size() ? text.substr(col.offset, col.width) : "";
                    cells << field_text(trim_right(to_nul(cell)));
                }
            }
            items << new QTreeWidgetItem(cells);
        }
        tree->addTopLevelItems(items);
    }
    const int selected = lists.selected_row(l);
    tree->clearSelection();
    if (selected > 0 && selected <= tree->topLevelItemCount()) {
        QTreeWidgetItem* item = tree->topLevelItem(selected - 1);
        tree->setCurrentItem(item);
        item->setSelected(true);
        tree->scrollToItem(item);
    } else {
        tree->setCurrentItem(nullptr);
    }
}

void PanelWindow::store(PanelCall& call) {
    for (Bound& b : bound_) {
        const Control& c = def_.control(b.index);
        if (!c.has_field() || !b.widget || !is_field_input(c.kind)) continue;
        switch (c.kind) {
            case Kind::text:
            case Kind::password: {
                // Only what the user changed is written: an untouched field
                // keeps its bytes, NUL padding included.
                const QString value = static_cast<QLineEdit*>(b.widget)->text();
                if (value != b.loaded && !call.control.is_protected(c.field)) {
                    const QByteArray bytes = value.toLatin1();
                    call.fields.set(c.field,
                                    std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
                    b.loaded = value;
                }
                break;
            }
            case Kind::check_box: {
                const bool on = static_cast<QCheckBox*>(b.widget)->isChecked();
                if (on != b.loaded_checked) {
                    call.fields.set_checked(c.field, on);
                    b.loaded_checked = on;
                }
                break;
            }
            case Kind::list: {
                auto* tree = static_cast<QTreeWidget*>(b.widget);
                const int l = list_number(b.index);
                int row = 0;
                const QList<QTreeWidgetItem*> chosen = tree->selectedItems();
                if (!chosen.isEmpty()) row = tree->indexOfTopLevelItem(chosen.first()) + 1;
                call.lists.select_only(l, row);
                write_selection_field(call.definition, l, call.lists, call.fields);
                break;
            }
            default:
                break;
        }
    }
}

std::uint16_t PanelWindow::wait(PanelCall& call) {
    QEventLoop loop;
    loop_ = &loop;
    call_ = &call;
    result_ = kEventClose;
    // The input focus: the field the caller named; else where the user left
    // it (a list just picked from, the browse button whose folder dialog has
    // closed); else the first field that takes input.
    QWidget* focus = nullptr;
    if (call.control.focus != 0) focus = field_widget(call.control.focus);
    QWidget* left = left_focus_.data();
    if ((!focus || !focus->isEnabled()) && left != nullptr && left->isEnabled() && left->isVisibleTo(this))
        focus = left;
    if (!focus || !focus->isEnabled()) {
        focus = nullptr;
        for (const Bound& b : bound_) {
            const Control& c = def_.control(b.index);
            if (b.widget && is_field_input(c.kind) && b.widget->isEnabled() && !call.control.is_protected(c.field)) {
                focus = b.widget;
                break;
            }
        }
    }
    if (focus) {
        focus->setFocus(Qt::OtherFocusReason);
        // Typing replaces what the field holds (a refused password, say),
        // as when the field is reached with Tab.
        if (auto* edit = qobject_cast<QLineEdit*>(focus)) edit->selectAll();
    }
    loop.exec();
    loop_ = nullptr;
    if (QWidget* had = QApplication::focusWidget(); had && isAncestorOf(had)) left_focus_ = had;
    store(call);
    call_ = nullptr;
    return result_;
}

void PanelWindow::activate(std::size_t n) {
    if (!loop_ || !call_) return;  // nobody waits on this panel: the click is not an event
    const Control& c = def_.control(bound_[n].index);
    if (c.runs_checks) {
        store(*call_);
        if (const Control* refusing = first_refusing_field(call_->definition, call_->control, call_->fields)) {
            QMessageBox box(QMessageBox::Warning, field_text(refusing->refusal_title), multi_line(refusing->refusal),
                            QMessageBox::Ok, this);
            box.setTextFormat(Qt::PlainText);
            box.setObjectName(QStringLiteral("refusal"));
            box.exec();
            if (QWidget* w = field_widget(refusing->field)) {
                w->setFocus(Qt::OtherFocusReason);
                if (auto* edit = dynamic_cast<QLineEdit*>(w)) edit->selectAll();
            }
            return;
        }
    }
    finish(c.event);
}

void PanelWindow::finish(std::uint16_t event) {
    result_ = event;
    if (loop_) loop_->quit();
}

void PanelWindow::closeEvent(QCloseEvent* event) {
    // The window stays until its caller closes it; a wait learns of the request.
    event->ignore();
    if (loop_) finish(kEventClose);
}

void PanelWindow::reject() {
    // Escape is a dialog's Cancel or Exit button, or its close button when it
    // has neither; on a main window it does nothing.
    if (!loop_ || def_.def().window == WindowKind::main) return;
    for (std::size_t n = 0; n < bound_.size(); ++n) {
        const Control& c = def_.control(bound_[n].index);
        if (c.kind != Kind::button || !is_cancel_caption(c.caption)) continue;
        if (bound_[n].widget->isEnabled()) activate(n);
        return;
    }
    finish(kEventClose);
}

bool PanelWindow::is_cancel_caption(std::string_view caption) {
    std::string plain;
    for (const char ch : caption)
        if (ch != '&') plain += static_cast<char>(ch >= 'A' && ch <= 'Z' ? ch - 'A' + 'a' : ch);
    return plain == "cancel" || plain == "exit";
}

void PanelWindow::fit_to(const QRect& available) {
    if (fit_window(*this, *root_, body_, menu_room_, scroll_, available)) is_scrolled_ = true;
}

QWidget* PanelWindow::field_widget(int field) const {
    for (const Bound& b : bound_)
        if (b.widget && def_.control(b.index).field == field) return b.widget;
    return nullptr;
}

QPushButton* PanelWindow::button(std::uint16_t event) const {
    for (const Bound& b : bound_) {
        const Control& c = def_.control(b.index);
        if (c.kind == Kind::button && c.event == event) return static_cast<QPushButton*>(b.widget);
    }
    return nullptr;
}

QAction* PanelWindow::menu_action(std::uint16_t event) const {
    for (const Bound& b : bound_)
        if (b.action && def_.control(b.index).event == event) return b.action;
    return nullptr;
}

}  // namespace gs::qt
