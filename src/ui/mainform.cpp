// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Halvorn developers

#include "ui/mainform.h"

#include "engine/engine.h"
#include "engine/enginetext.h"
#include "engine/mailactions.h"
#include "interchange/joblistfile.h"
#include "interchange/preloadsettings.h"
#include "history/runhistory.h"
#include "interchange/startupjoblist.h"
#include "log/activitylog.h"
#include "platform/registryname.h"
#include "store/jobstore.h"
#include "store/setting.h"
#include "store/settings.h"
#include "ui/dialogjoblistuser.h"
#include "ui/dialogs.h"
#include "ui/historyform.h"
#include "ui/icontheme.h"
#include "ui/jobeditorfactory.h"
#include "ui/joblistmodel.h"
#include "ui/mainformtext.h"
#include "ui/screentimer.h"
#include "ui/presencetext.h"
#include "ui/newjobform.h"
#include "ui/trayhooks.h"
#include "ui/whatsthispopup.h"
#include "ui_mainform.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHelpEvent>
#include <QDeadlineTimer>
#include <QFile>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStatusBar>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>
#include <QTreeView>

#include <algorithm>
#include <utility>

using namespace Qt::StringLiterals;
namespace T = MainFormText;

// A single title used for the window and for the message boxes it opens.
const QString MainForm::caption = MainFormText::caption();

namespace {

// The window size used before any stored geometry exists; restoreGeometry falls back to each of
// the two separately.
constexpr int designWidth = 524;
constexpr int designHeight = 396;
// The value that stands for the system's window-text colour.
constexpr int systemWindowText = -2147483640;

// Editor types by iJobType: 2 to 5 share the file job editor.
int editorType(int jobType) { return jobType >= 2 && jobType <= 5 ? 2 : jobType; }

// Gives a button a right-click menu with a single What's This item, which shows the button's help
// through showWhatsThis. The same text also becomes the widget's own What's This text.
void attachWhatsThis(MainForm *form, QWidget *button, int helpNumber)
{
    button->setContextMenuPolicy(Qt::CustomContextMenu);
    button->setWhatsThis(T::helpText(helpNumber));
    QObject::connect(button, &QWidget::customContextMenuRequested, form, [form, button, helpNumber](const QPoint &at) {
        QMenu menu(button);
        menu.addAction(T::whatsThisItem(), form, [form, button, helpNumber] { form->showWhatsThis(button, helpNumber); });
        menu.exec(button->mapToGlobal(at));
    });
}

} // namespace

// Knows whether a caption editor is open, so that a refresh can wait for it.
class CaptionDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // The number of caption editors open now; setJobRows holds new rows back while it is above
    // zero.
    bool isEditing() const { return m_open > 0; }
    // No caption editor opens until `until` expires.
    void blockEditing(QDeadlineTimer until) { m_blockedUntil = until; }
    // While editing is blocked, it returns null, so no editor opens and the count stays as it was.
    // m_open is mutable because createEditor is const.
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        if (!m_blockedUntil.hasExpired())
            return nullptr;
        ++m_open;
        return QStyledItemDelegate::createEditor(parent, option, index);
    }
    // Balances the increment in createEditor, so the count returns to zero once the editor is
    // gone.
    void destroyEditor(QWidget *editor, const QModelIndex &index) const override
    {
        --m_open;
        QStyledItemDelegate::destroyEditor(editor, index);
    }
    // A cell too narrow for its text shows the whole text as its tooltip; the others keep
    // the list's own hint.
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
        const QModelIndex &index) override
    {
        // Compares the text's width with the room the style leaves for item text, less a
        // focus-frame margin on each side. Returning true means the event is handled and the base
        // class shows nothing.
        if (event->type() == QEvent::ToolTip && index.isValid()) {
            QStyleOptionViewItem item = option;
            initStyleOption(&item, index);
            const QWidget *widget = item.widget ? item.widget : view;
            const QRect room = widget->style()->subElementRect(QStyle::SE_ItemViewItemText, &item, widget);
            // One pixel beyond the focus frame's margin, counted on both sides below.
            const int margin = widget->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
            if (item.fontMetrics.horizontalAdvance(item.text) > room.width() - 2 * margin) {
                QToolTip::showText(event->globalPos(), item.text, view->viewport(), option.rect);
                return true;
            }
        }
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    }

private:
    mutable int m_open = 0;
    // Starts already expired, so editing is allowed from the first click.
    QDeadlineTimer m_blockedUntil{0};
};

MainForm::MainForm(const Services &services, QWidget *parent)
    : QMainWindow(parent), m_services(services), m_ui(std::make_unique<Ui::MainForm>()),
      m_model(new JobListModel(this)), m_clock(new QLabel(this)), m_status(new QLabel(this)),
      m_popup(new QMenu(this))
{
    // Creation, step 1: the engine, its lists and today's timer queue.
    m_engine = std::make_unique<Engine>(Engine::Services{services.store, services.settings,
        services.log, services.clock, services.launcher, *this, services.freeBytes,
        services.session, services.processes, services.notifier});
    // The desktop can open its compose window for a system mail without a recipient.
    m_engine->mail().setComposeWindowAllowed(true);
    // The engine sleeps between its looks; what the user sees move keeps its own pace.
    ScreenTimer::Hooks screen;
    // The clocks count as shown while the window is visible and not minimised, or while the mini
    // window is visible. After close they never count.
    screen.clocksShown = [this] {
        return !m_closed && ((isVisible() && !isMinimized()) || isMiniWindowVisible());
    };
    screen.hasTrayIcon = [this] { return !m_closed && m_tray && m_tray->hasTrayIcon(); };
    m_screen = std::make_unique<ScreenTimer>(*m_engine, std::move(screen));

    // The icon theme is settled before buildButtons asks QIcon::fromTheme for the toolbar's icons.
    IconTheme::useFallback();
    auto *central = new QWidget(this);
    m_ui->setupUi(central);
    setCentralWidget(central);
    setWindowTitle(caption);
    resize(designWidth, designHeight);

    m_ui->PageControl1->setTabText(0, T::schedulerPage());
    m_ui->PageControl1->setTabText(1, T::logPage());
    QTreeView *list = m_ui->ListView1;
    list->setModel(m_model);
    m_delegate = new CaptionDelegate(list);
    list->setItemDelegate(m_delegate);
    list->setToolTip(T::listHint());
    // Asked for each Last Status tooltip. It reads the history path from the settings each time
    // and passes the engine's current history problem. With no history open, the problem is empty.
    m_model->setLastStatusTip([this](const QString &key) {
        const RunHistory *history = m_engine->history();
        return HistoryForm::lastRunTip(m_services.settings.text(settings::HistoryFile), key,
            RegistryName::canonicalPath(m_services.store.registryPath()),
            history ? history->problem() : QString());
    });
    list->setWhatsThis(T::helpText(T::listHelpNumber));
    list->header()->setSectionsClickable(true);
    // The sort indicator stays hidden until a header click sorts; buildColumns hides it again.
    list->header()->setSortIndicatorShown(false);
    // The last column takes the rest of the view, so no cell is cut for want of room.
    list->header()->setStretchLastSection(true);
    // A drag is remembered by the column's header title, not its position, so the width follows
    // the column when other columns are shown or hidden. Resizes made by the code itself
    // (m_sizingColumns) are ignored, and so are resizes of the stretched last column. A dragged
    // column is no longer refitted.
    connect(list->header(), &QHeaderView::sectionResized, this, [this](int column, int, int size) {
        if (m_sizingColumns || column == m_model->columnCount() - 1)
            return;
        m_userWidths.insert(m_model->headers().value(column), size);
        m_fitColumns.removeAll(column);
    });
    // A click on the sorted column reverses its order; a click on any other column starts
    // ascending. The choice is kept in m_sortColumn and m_sortAscending so that applyRows can
    // repeat it after a refresh.
    connect(list->header(), &QHeaderView::sectionClicked, this, [this](int column) {
        m_sortAscending = column == m_sortColumn ? !m_sortAscending : true;
        m_sortColumn = column;
        m_ui->ListView1->header()->setSortIndicatorShown(true);
        m_ui->ListView1->header()->setSortIndicator(column, m_sortAscending ? Qt::AscendingOrder : Qt::DescendingOrder);
        m_model->sort(column, m_sortAscending ? Qt::AscendingOrder : Qt::DescendingOrder);
    });
    connect(list, &QTreeView::doubleClicked, this, [this](const QModelIndex &) {
        // The first click of a double-click on a selected row has started the view's
        // delayed rename: it must not open a caption editor behind or after the job editor.
        m_delegate->blockEditing(QDeadlineTimer::Forever);
        editJob();
        // After the editor returns, renames stay blocked for twice the double-click interval, so a
        // rename still pending from the first click opens nothing.
        m_delegate->blockEditing(QDeadlineTimer(QApplication::doubleClickInterval() * 2));
    });
    // Queued, so the checks, the question and the refresh in renameJob run after setData has
    // returned and the editor has closed, not inside the model's call.
    connect(m_model, &JobListModel::renameRequested, this, &MainForm::renameJob, Qt::QueuedConnection);
    // Deferred to a later pass of the event loop, so the view has let go of the editor and
    // isEditing() is false when applyPendingRows looks.
    connect(list->itemDelegate(), &QAbstractItemDelegate::closeEditor, this,
        [this] { QTimer::singleShot(0, this, &MainForm::applyPendingRows); });
    connect(list->selectionModel(), &QItemSelectionModel::selectionChanged, this, &MainForm::updateButtons);
    // A reset clears the selection, so the buttons that need a row are enabled or disabled again.
    connect(m_model, &QAbstractItemModel::modelReset, this, &MainForm::updateButtons);

    m_clock->setObjectName(u"ClockPanel"_s);
    m_clock->setText(T::clockInitial());
    m_clock->setFixedWidth(70);
    m_clock->setAlignment(Qt::AlignCenter);
    statusBar()->addWidget(m_clock);
    statusBar()->addWidget(m_status, 1);

    buildMenus();
    buildButtons();
    updateButtons();

    // Started by firstActivation when the installed version differs; when it fires, it runs the
    // first-activation callback if one is set.
    m_wizardTimer.setSingleShot(true);
    connect(&m_wizardTimer, &QTimer::timeout, this, [this] {
        if (m_firstActivation)
            m_firstActivation();
    });
    // The desktop session may end at any time: no question may stop it, and the state is
    // saved on the way out whatever ends the program.
    connect(qApp, &QGuiApplication::commitDataRequest, this, [this] { m_noQuestions = true; });
    // Whatever ends the program, the state is saved once; m_closed keeps a close that has already
    // run from saving twice.
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] {
        if (!m_closed)
            closeWithoutQuestions();
    });
}

MainForm::~MainForm()
{
    // firstShow made this window the log's sink; the sink is detached here so that the log stops
    // writing to it.
    m_services.log.setSink(nullptr);
}

QTreeView *MainForm::listView() const { return m_ui->ListView1; }
QPlainTextEdit *MainForm::logView() const { return m_ui->RichEdit1; }

void MainForm::buildMenus()
{
    QMenu *file = menuBar()->addMenu(T::fileMenu());
    file->addAction(T::printItem(), this, &MainForm::print);
    file->addAction(T::printSetupItem(), this, &MainForm::printSetup);
    file->addAction(T::parametersItem(), this, &MainForm::configure);
    file->addSeparator();
    // Exit goes through close() and so through closeEvent, with its questions, like the toolbar's
    // Exit button.
    file->addAction(T::exitItem(), this, &QWidget::close);

    QMenu *edit = menuBar()->addMenu(T::editMenu());
    QAction *copy = edit->addAction(T::copyItem(), this, &MainForm::copyToClipboard);
    // Window-wide, but a focused text field takes its own Ctrl+C first (shortcut override).
    copy->setShortcut(QKeySequence::Copy);
    edit->addAction(T::startOfDayItem(), this, &MainForm::forceStartOfDay);

    QMenu *jobs = menuBar()->addMenu(T::jobsMenu());
    jobs->addAction(T::createItem(), this, &MainForm::createJob);
    QAction *history = jobs->addAction(T::historyItem(), this, &MainForm::showHistory);
    history->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_H));
    jobs->addSeparator();
    jobs->addAction(T::saveListItem(), this, &MainForm::saveJobList);
    jobs->addAction(T::readListItem(), this, &MainForm::loadJobList);

    QMenu *window = menuBar()->addMenu(T::windowMenu());
    window->addAction(T::aboutItem(), this, &MainForm::showAbout);
    window->addAction(T::setupWizardItem(), this, &MainForm::rerunSetupWizard);
    QAction *help = window->addAction(T::helpItem(), this, &MainForm::showHelp);
    help->setShortcut(QKeySequence(Qt::Key_F1));

    // The tray menu: Open brings the window back through showFromTray, and Exit closes it the
    // usual way.
    m_popup->addAction(T::openItem(), this, &MainForm::showFromTray);
    m_popup->addSeparator();
    m_popup->addAction(T::exitItem(), this, &QWidget::close);
}

void MainForm::buildButtons()
{
    QToolBar *bar = addToolBar(QString());
    bar->setObjectName(u"ToolBar1"_s);
    bar->setMovable(false);
    bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    struct Tool
    {
        T::Tool tool;
        const char *name;
        const char *theme;
        QStyle::StandardPixmap fallback;
        void (MainForm::*slot)();
    };
    // Each entry gives the tool's text key, object name, theme icon, style fallback and slot. Exit
    // has no slot and is connected to close() below.
    const Tool tools[] = {
        {T::Tool::Exit, "ExitButton", "application-exit", QStyle::SP_DialogCloseButton, nullptr},
        {T::Tool::Configuration, "ConfigButton", "preferences-system", QStyle::SP_FileDialogDetailedView, &MainForm::configure},
        {T::Tool::Suspend, "SuspendButton", "media-playback-pause", QStyle::SP_MediaPause, &MainForm::suspendAll},
        {T::Tool::RestartAll, "RestartAllButton", "media-playback-start", QStyle::SP_MediaPlay, &MainForm::restartAll},
        {T::Tool::StartOfDay, "StartOfDayButton", "view-refresh", QStyle::SP_BrowserReload, &MainForm::forceStartOfDay},
        {T::Tool::Copy, "CopyButton", "edit-copy", QStyle::SP_FileIcon, &MainForm::copyToClipboard},
        {T::Tool::Print, "PrintButton", "document-print", QStyle::SP_DriveFDIcon, &MainForm::print},
        {T::Tool::About, "AboutButton", "help-about", QStyle::SP_MessageBoxInformation, &MainForm::showAbout},
        {T::Tool::Help, "HelpButton", "help-contents", QStyle::SP_DialogHelpButton, &MainForm::showHelp},
    };
    for (const Tool &t : tools) {
        auto *button = new QToolButton(bar);
        button->setObjectName(QString::fromLatin1(t.name));
        // The freedesktop theme name is tried first; the style's standard picture is used when no
        // theme supplies it.
        button->setIcon(QIcon::fromTheme(QString::fromLatin1(t.theme), style()->standardIcon(t.fallback)));
        button->setToolTip(T::toolHint(t.tool));
        button->setAccessibleName(T::toolHint(t.tool));
        button->setAutoRaise(true);
        if (t.slot)
            connect(button, &QToolButton::clicked, this, t.slot);
        else
            connect(button, &QToolButton::clicked, this, &QWidget::close);
        attachWhatsThis(this, button, T::toolHelpNumber(t.tool));
        bar->addWidget(button);
    }

    struct Side
    {
        T::Side side;
        QPushButton *button;
        void (MainForm::*slot)();
        bool needsRow;
    };
    const Side sides[] = {
        {T::Side::Create, m_ui->NewJobButton, &MainForm::createJob, false},
        {T::Side::Remove, m_ui->RemoveJobButton, &MainForm::removeJob, true},
        {T::Side::Edit, m_ui->EditJobButton, &MainForm::editJob, true},
        {T::Side::Hold, m_ui->HoldButton, &MainForm::holdJob, true},
        {T::Side::Restart, m_ui->RestartButton, &MainForm::restartJob, true},
        {T::Side::RunNow, m_ui->RunNowButton, &MainForm::runJobNow, true},
        {T::Side::History, m_ui->HistoryButton, &MainForm::showHistory, false},
    };
    // Captions, hints and What's This come from MainFormText by side-button kind; each button is
    // connected to its slot.
    for (const Side &s : sides) {
        s.button->setText(T::sideCaption(s.side));
        s.button->setToolTip(T::sideHint(s.side));
        s.button->setAutoDefault(false);
        connect(s.button, &QPushButton::clicked, this, s.slot);
        attachWhatsThis(this, s.button, T::sideHelpNumber(s.side));
    }
}

// Create and History stay enabled whatever is selected, since both work without a row.
void MainForm::updateButtons()
{
    const bool hasRow = m_ui->ListView1->selectionModel()->hasSelection();
    for (QPushButton *b : {m_ui->RemoveJobButton, m_ui->EditJobButton, m_ui->HoldButton,
             m_ui->RestartButton, m_ui->RunNowButton})
        b->setEnabled(hasRow);
}

// ---- life cycle

void MainForm::start(const QStringList &arguments)
{
    // The settings pre-load file comes before any setting is read.
    PreloadSettings preload(m_services.settings, m_services.log,
        [this](const QString &text) { Dialogs::current().message(this, Dialogs::Kind::Information, text, caption); });
    preload.run(arguments);
    // The tray icon exists before the start mode is judged, because trayOnly asks whether there is
    // one.
    if (m_tray)
        m_tray->addTrayIcon();
    m_engine->readSettings();
    m_engine->openHistory();
    readListSettings();

    // 1 with a tray icon starts hidden in the tray. 1 without a tray but with a mini window starts
    // as the mini window. 2 with a mini window starts hidden. Every other case shows the window.
    const int startAs = m_engine->startAsWindow();
    const bool trayOnly = startAs == 1 && m_tray && m_tray->hasTrayIcon();
    // On a desktop without a tray, "as an icon" starts as the mini window instead.
    const bool miniInstead = startAs == 1 && !trayOnly && m_tray && m_tray->hasMiniWindow();
    const bool hidden = trayOnly || miniInstead || (startAs == 2 && m_tray && m_tray->hasMiniWindow());
    // Without a tray icon or a mini window the window is the only way back to the program.
    if (!hidden)
        show();
    else
        firstShow();
    if (miniInstead) {
        m_tray->setMiniJobCount(miniJobCount());
        m_tray->showMiniWindow();
    }
    // Replanned once visibility is settled, so the clock timer matches what is actually on screen.
    m_screen->replan();
}

void MainForm::readListSettings()
{
    Settings &s = m_services.settings;
    // Only read here; changeEvent uses it when the window is minimised.
    m_minimizeToTray = s.boolean(settings::MinimizeToSysTray);
    // Read with the engine's own copy, so that the columns and the engine's cells agree.
    const Setting *flags[JobListModel::OptionalCount] = {&settings::ListStatus, &settings::ListSchedule,
        &settings::ListProgram, &settings::ListLastStart, &settings::ListLastEnd, &settings::ListLastStatus,
        &settings::ListNextRun};
    for (int c = 0; c < JobListModel::OptionalCount; ++c)
        m_columns[c] = s.boolean(*flags[c]);
}

void MainForm::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // The first show does the deferred start-up work; later shows only replan the screen timer.
    if (m_firstShowPending)
        firstShow();
    m_screen->replan();
}

void MainForm::hideEvent(QHideEvent *event)
{
    QMainWindow::hideEvent(event);
    m_screen->replan();
}

void MainForm::firstShow()
{
    m_firstShowPending = false;
    applyGeneralFont();
    restoreGeometry();
    // The log file is loaded before the sink is set: earlier lines come from the file, and lines
    // logged from now on arrive through logLineAdded.
    loadLog();
    m_services.log.setSink(this);
    buildColumns();
    m_engine->startOfDay(Engine::StartOfDayKind::StartUp);
    // The startup job list runs after the start of the day, and the list is refreshed only when
    // the run reports true.
    if (m_services.settings.boolean(settings::LoadStartupFile)) {
        StartupJobList startupJobs(m_services.store, m_services.settings, m_services.log, m_services.clock);
        if (startupJobs.run())
            refreshJobList();
    }
    // What came due while no scheduler ran is said, and caught up where a job asks for it.
    m_engine->schedulerStarted();
}

bool MainForm::event(QEvent *event)
{
    // The base class handles the event first. The first WindowActivate then runs firstActivation
    // once, because that clears m_firstShowFlag.
    const bool result = QMainWindow::event(event);
    if (event->type() == QEvent::WindowActivate && m_firstShowFlag)
        firstActivation();
    return result;
}

void MainForm::firstActivation()
{
    m_firstShowFlag = false;
    m_engine->setFirstShow(false);
    // A stored installed version that differs from this program's starts the setup wizard one
    // second later through m_wizardTimer.
    if (m_services.settings.text(settings::InstalledVersion) != T::version())
        m_wizardTimer.start(1000);
    // Activating the main window closes a mini window left open from a hidden start.
    if (m_tray && m_tray->isMiniWindowVisible())
        m_tray->closeMiniWindow();
}

void MainForm::applyGeneralFont()
{
    Settings &s = m_services.settings;
    QFont font = QApplication::font();
    const QString name = s.text(settings::GeneralFontName);
    // A family the system lacks falls back to the desktop's font; the stored name is kept.
    if (!name.isEmpty() && QFontInfo(QFont(name)).family().compare(name, Qt::CaseInsensitive) == 0)
        font.setFamily(name);
    const int size = s.integer(settings::GeneralFontSize);
    // A size of zero or less keeps the application's own point size.
    if (size > 0)
        font.setPointSize(size);
    const int style = s.integer(settings::GeneralFontStyle);
    // The style setting is a bit set: 1 bold, 2 italic, 4 underline, 8 strike-out. For example, 5
    // gives bold, underlined text.
    font.setBold(style & 1);
    font.setItalic(style & 2);
    font.setUnderline(style & 4);
    font.setStrikeOut(style & 8);
    const int color = s.integer(settings::GeneralFontColor);
    // Only the job list and the log view take the general font and text colour; the rest of the
    // window keeps the application's.
    for (QWidget *w : {static_cast<QWidget *>(m_ui->ListView1), static_cast<QWidget *>(m_ui->RichEdit1)}) {
        w->setFont(font);
        QPalette p = w->palette();
        // Stored as 0x00BBGGRR; the system colour is the palette's own.
        p.setColor(QPalette::Text, color == systemWindowText || color < 0
                ? QApplication::palette().color(QPalette::Text)
                : QColor(color & 0xff, (color >> 8) & 0xff, (color >> 16) & 0xff));
        w->setPalette(p);
    }
}

void MainForm::restoreGeometry()
{
    Settings &s = m_services.settings;
    // The position is always read; the width and height are read only when stored, and each falls
    // back to its design size otherwise.
    move(s.integer(settings::PositionLeft), s.integer(settings::PositionTop));
    const bool hasWidth = s.contains(Settings::Section::Config, QString::fromUtf16(settings::PositionWidth.name));
    const bool hasHeight = s.contains(Settings::Section::Config, QString::fromUtf16(settings::PositionHeight.name));
    resize(hasWidth ? s.integer(settings::PositionWidth) : designWidth,
        hasHeight ? s.integer(settings::PositionHeight) : designHeight);
}

void MainForm::saveState()
{
    Settings &s = m_services.settings;
    // A maximised or minimised window stores its normal geometry, so the next start restores the
    // size it would return to.
    const QRect bounds = isMaximized() || isMinimized() ? normalGeometry() : QRect(pos(), size());
    s.setInteger(settings::PositionLeft, bounds.x());
    s.setInteger(settings::PositionTop, bounds.y());
    s.setInteger(settings::PositionWidth, bounds.width());
    s.setInteger(settings::PositionHeight, bounds.height());
    QHeaderView *header = m_ui->ListView1->header();
    // The last column only fills what the others leave, and a fitted column fits again at
    // the next start (its cells change): their stored widths stay as they were.
    for (int i = 0; i + 1 < m_model->columnCount(); ++i) {
        // Widths are stored under iTimedListCol plus the column's position, which is how
        // buildColumns finds them again.
        if (!m_fitColumns.contains(i))
            s.writeInteger(Settings::Section::Config, u"iTimedListCol"_s + QString::number(i), header->sectionSize(i));
    }
}

void MainForm::closeEvent(QCloseEvent *event)
{
    // A repeated close after the first is accepted at once, with no questions and no second save.
    if (m_closed) {
        event->accept();
        return;
    }
    if (!m_noQuestions) {
        // An open modal dialog is raised and the close is refused, so the program does not quit
        // from under it.
        if (raiseModalDialog()) {
            event->ignore();
            return;
        }
        if (m_guard && !m_guard->allow(this, PasswordGuard::Action::Close)) {
            event->ignore();
            return;
        }
    }
    // Set before quitting the engine, so any close that arrives during the shutdown is accepted
    // directly.
    m_closed = true;
    // Mail still being sent ends at once, recorded as failed; nothing new starts.
    if (m_engine)
        m_engine->quit();
    if (m_tray)
        m_tray->removeTrayIcon();
    saveState();
    event->accept();
    emit closed();
}

// Marks the window so that no question can refuse, then closes it, even when it is hidden. A
// window that is already closed is left alone.
void MainForm::closeWithoutQuestions()
{
    m_noQuestions = true;
    if (!m_closed) {
        // close() refuses a window that is not shown; the state is saved all the same.
        QCloseEvent event;
        closeEvent(&event);
        // closeEvent only accepted a synthetic event, so the window is hidden here itself.
        hide();
    }
}

void MainForm::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    // Every state change replans the screen timer, since minimising or restoring changes whether
    // the clocks show.
    if (event->type() == QEvent::WindowStateChange && m_screen)
        m_screen->replan();
    if (event->type() != QEvent::WindowStateChange || !isMinimized())
        return;
    const bool toTray = m_minimizeToTray && m_tray && m_tray->hasTrayIcon();
    // Without a tray, minimising to the tray goes to the mini window instead.
    const bool toMini = !toTray && m_tray && m_tray->hasMiniWindow();
    // With nothing to bring it back, the window stays an ordinary minimised window.
    if (!toTray && !toMini)
        return;
    // Deferred out of the state change that is being delivered, so the window is hidden only after
    // it has finished minimising.
    QTimer::singleShot(0, this, [this, toMini] {
        // Hidden while still minimised: clearing the state of a hidden window makes some
        // window managers map an empty frame again. Showing it clears the state.
        hide();
        if (toMini) {
            m_tray->setMiniJobCount(miniJobCount());
            m_tray->showMiniWindow();
            m_screen->replan();
        }
    });
}

bool MainForm::raiseModalDialog()
{
    // Any modal dialog takes precedence; callers that get true do nothing else.
    QWidget *modal = QApplication::activeModalWidget();
    if (!modal)
        return false;
    modal->show();
    modal->raise();
    modal->activateWindow();
    return true;
}

void MainForm::showFromTray()
{
    if (raiseModalDialog())
        return;
    // The password is asked only when the window is hidden; a window that is already visible comes
    // forward without it.
    if (!isVisible() && m_guard && !m_guard->allow(this, PasswordGuard::Action::Show))
        return;
    show();
    // Clears only the minimised bit, so a maximised window comes back maximised.
    setWindowState(windowState() & ~Qt::WindowMinimized);
    raise();
    activateWindow();
}

void MainForm::showOnPage(std::optional<bool> logPage)
{
    // With no page given, the current tab is left as it is; true selects the log page and false
    // the scheduler page.
    if (logPage)
        m_ui->PageControl1->setCurrentIndex(*logPage ? 1 : 0);
    show();
    setWindowState(windowState() & ~Qt::WindowMinimized);
    raise();
    activateWindow();
}

bool MainForm::closeWithQuestion()
{
    if (!m_closed) {
        // close() refuses a window that is not shown.
        QCloseEvent event;
        // The close may be refused by a modal dialog or the password guard; only an accepted close
        // hides the window.
        closeEvent(&event);
        if (m_closed)
            hide();
    }
    return m_closed;
}

void MainForm::loadLog()
{
    QFile file(m_services.log.logFilePath());
    // A log file that cannot be opened leaves the view empty rather than keeping stale text.
    if (!file.open(QIODevice::ReadOnly)) {
        m_ui->RichEdit1->clear();
        return;
    }
    QString text = QString::fromUtf8(file.readAll());
    // Carriage returns are removed and one final newline is cut, so a file ending in a newline
    // leaves no empty last line.
    text.remove(u'\r');
    if (text.endsWith(u'\n'))
        text.chop(1);
    m_ui->RichEdit1->setPlainText(text);
    // Moving to the end and then to the start of that line keeps the dates at the start of the
    // last line in view.
    m_ui->RichEdit1->moveCursor(QTextCursor::End);
    m_ui->RichEdit1->moveCursor(QTextCursor::StartOfBlock);
}

void MainForm::reloadLog() { loadLog(); }

// Override cursors stack, so each setBusy(true) needs a matching setBusy(false) to restore the
// cursor.
void MainForm::setBusy(bool busy)
{
    if (busy)
        QApplication::setOverrideCursor(Qt::BusyCursor);
    else
        QApplication::restoreOverrideCursor();
}

// ---- the list

void MainForm::buildColumns()
{
    Settings &s = m_services.settings;
    // Rebuilding resets the model: the selection comes back with the next rows.
    m_keepSelection = selectedKeys();
    m_keepCurrent = currentKey();
    // Set while widths are applied, so the sectionResized handler does not take them for user
    // drags.
    m_sizingColumns = true;
    m_model->setColumns(m_columns);
    QHeaderView *header = m_ui->ListView1->header();
    m_fitColumns.clear();
    // Each column's width comes from a width dragged this session, found by title, or else from a
    // width stored for its position. Failing both, it gets the default width from timedListColumn
    // and is marked to be fitted to its contents.
    for (int i = 0; i < m_model->columnCount(); ++i) {
        // A width the user dragged this session follows its column, wherever it now is.
        const QString title = m_model->headers().value(i);
        if (m_userWidths.contains(title))
            header->resizeSection(i, m_userWidths.value(title));
        else if (s.contains(Settings::Section::Config, u"iTimedListCol"_s + QString::number(i)))
            header->resizeSection(i, s.timedListColumn(i));
        else {
            header->resizeSection(i, s.timedListColumn(i));
            m_fitColumns.append(i);
        }
    }
    m_sizingColumns = false;
    // The sort is forgotten because column positions may have changed; the header shows no
    // indicator until the next click.
    m_sortColumn = -1;
    m_sortAscending = true;
    header->setSortIndicatorShown(false);
}

void MainForm::fitColumns()
{
    QTreeView *list = m_ui->ListView1;
    QHeaderView *header = list->header();
    m_sizingColumns = true;
    for (int i : std::as_const(m_fitColumns)) {
        // Only ever wider, so that a refresh does not make the columns jump.
        const int before = header->sectionSize(i);
        // Fitted to the contents, but never narrower than before.
        list->resizeColumnToContents(i);
        if (header->sectionSize(i) < before)
            header->resizeSection(i, before);
    }
    m_sizingColumns = false;
}

void MainForm::refreshJobList() { m_engine->refreshJobList(); }

void MainForm::setJobRows(const QList<JobRow> &rows)
{
    // The engine skips keys without a caption; pair the rest with their keys in store
    // order, now, while the engine's names belong to these rows. A caption that differs
    // from its key is checked against the store.
    const QStringList &names = m_engine->jobNames();
    QList<JobListModel::Row> keyed;
    keyed.reserve(rows.size());
    qsizetype r = 0;
    // Names and rows are walked together. A name takes the current row when its caption matches
    // the name ignoring case, or when the stored sJobName equals the caption; otherwise the name
    // is skipped and the same row is tried with the next name. For example, names A, B, C with
    // rows for A and C: A pairs, B does not match C's caption, and C pairs.
    for (const QString &name : names) {
        if (r >= rows.size())
            break;
        const bool same = rows.at(r).caption.compare(name, Qt::CaseInsensitive) == 0;
        if (same || m_services.store.readString(name, u"sJobName"_s) == rows.at(r).caption)
            keyed.append({name, rows.at(r++)});
    }
    // Replacing the rows would close an open caption editor and lose what is typed.
    if (m_delegate->isEditing()) {
        // Only the latest rows are kept: a later refresh during the same edit replaces these.
        m_pendingRows = std::move(keyed);
        return;
    }
    applyRows(std::move(keyed));
}

void MainForm::applyPendingRows()
{
    if (!m_pendingRows || m_delegate->isEditing())
        return;
    QList<JobListModel::Row> rows = std::move(*m_pendingRows);
    m_pendingRows.reset();
    applyRows(std::move(rows));
}

void MainForm::applyRows(QList<JobListModel::Row> keyed)
{
    m_pendingRows.reset();
    QStringList selected = selectedKeys();
    QString current = currentKey();
    // Selection kept by buildColumns takes precedence, because the reset it caused has already
    // emptied the view's own selection.
    if (m_keepSelection) {
        selected = *std::exchange(m_keepSelection, std::nullopt);
        current = m_keepCurrent;
    }
    // The reset may resize sections; this flag keeps those resizes from counting as user drags.
    m_sizingColumns = true;
    m_model->setRows(std::move(keyed));
    m_sizingColumns = false;
    fitColumns();
    showNextStart();
    // A sort chosen by a header click is repeated, so a refresh keeps the user's order.
    if (m_sortColumn >= 0)
        m_model->sort(m_sortColumn, m_sortAscending ? Qt::AscendingOrder : Qt::DescendingOrder);
    QItemSelectionModel *sel = m_ui->ListView1->selectionModel();
    QItemSelection restored;
    for (const QString &key : selected) {
        const int row = m_model->rowOfKey(key);
        if (row >= 0)
            restored.select(m_model->index(row, 0), m_model->index(row, m_model->columnCount() - 1));
    }
    // Keys that are no longer in the list are dropped, and the rest replace any selection the
    // reset left.
    sel->select(restored, QItemSelectionModel::ClearAndSelect);
    const int currentRow = m_model->rowOfKey(current);
    if (currentRow >= 0)
        sel->setCurrentIndex(m_model->index(currentRow, 0), QItemSelectionModel::NoUpdate);
    updateButtons();
}

void MainForm::updateJobRow(const QString &job, const RowUpdate &update)
{
    m_model->update(job, update);
    // Only a changed next run can change the first next start the tray shows.
    if (update.nextRun)
        showNextStart();
}

void MainForm::showNextStart()
{
    if (!m_tray)
        return;
    // The tray shows the engine's earliest next start, or a text saying there is none.
    const auto first = m_engine->firstNextStart();
    m_tray->setNextStart(first ? PresenceText::nextStart(first->job, NextRuns::cell(first->start))
                               : PresenceText::noNextStart());
}

QStringList MainForm::selectedKeys() const
{
    QList<int> rows;
    for (const QModelIndex &i : m_ui->ListView1->selectionModel()->selectedRows())
        rows.append(i.row());
    // Sorted by row, so the first key is the topmost selected row in the current order, whatever
    // order the rows were selected in.
    std::sort(rows.begin(), rows.end());
    QStringList keys;
    for (int row : rows)
        keys.append(m_model->keyAt(row));
    return keys;
}

QString MainForm::currentKey() const { return m_model->keyAt(m_ui->ListView1->currentIndex().row()); }

void MainForm::selectKey(const QString &key)
{
    const int row = m_model->rowOfKey(key);
    if (row < 0)
        return;
    // Selects the whole row, replacing any other selection, and makes it current; an unknown key
    // changes nothing.
    m_ui->ListView1->selectionModel()->setCurrentIndex(m_model->index(row, 0),
        QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

QString MainForm::firstSelectedKey() const
{
    const QStringList keys = selectedKeys();
    return keys.isEmpty() ? QString() : keys.first();
}

// Goes through the key, so the caption is found whatever row the job is on now; an unknown key
// gives an empty caption.
QString MainForm::captionOf(const QString &key) const { return m_model->captionAt(m_model->rowOfKey(key)); }

// ---- actions

QString MainForm::savedName(const QStringList &before, const QString &key) const
{
    // The name the editor reports having saved comes first. Failing that, it is the first stored
    // job that was not there before, which covers a new job. Failing both, it is the key.
    if (m_editors && !m_editors->savedJobName().isEmpty())
        return m_editors->savedJobName();
    for (const QString &name : m_services.store.listJobs()) {
        if (!before.contains(name, Qt::CaseInsensitive))
            return name;
    }
    return key;
}

void MainForm::openEditor(const QString &key, int jobType, bool isNew)
{
    if (!m_editors || !m_editors->canEdit(jobType)) {
        showStatus(T::editorMissing());
        return;
    }
    // The job list before editing, so that savedName can find a job the editor added.
    const QStringList before = m_services.store.listJobs();
    if (!m_editors->edit(this, key, jobType))
        return;
    const QString name = savedName(before, key);
    refreshJobList();
    // The change is logged only when the job-list-changes log category is on.
    if (m_engine->categories().jobListChanges)
        m_services.log.logMessage(isNew ? T::jobAdded(name) : T::jobModified(name));
}

void MainForm::createJob()
{
    const int choice = m_chooseType ? m_chooseType(this) : NewJobForm::choose(this);
    // Choices 1 to 4 give editor types 0, 1, 2 and 6; entry 0 only fills the place of choice 0,
    // which is rejected along with anything outside 1 to 4.
    static const int types[] = {-1, 0, 1, 2, 6};
    if (choice < 1 || choice > 4)
        return;
    openEditor(QString(), types[choice], true);
}

void MainForm::editJob()
{
    const QString key = firstSelectedKey();
    if (key.isEmpty())
        return;
    if (m_guard && !m_guard->allow(this, PasswordGuard::Action::EditSecureJob, key))
        return;
    const int jobType = m_services.store.readInteger(key, u"iJobType"_s, 0);
    // Job types outside 0 to 6 open no editor.
    if (jobType < 0 || jobType > 6)
        return;
    openEditor(key, editorType(jobType), false);
}

void MainForm::removeJob()
{
    const QString key = firstSelectedKey();
    if (key.isEmpty())
        return;
    if (m_guard && !m_guard->allow(this, PasswordGuard::Action::RemoveSecureJob, key))
        return;
    // The caption is read before erasing, while the job's row is still in the list.
    const QString name = captionOf(key);
    if (!m_services.store.eraseJob(key))
        return;
    if (m_engine->categories().jobListChanges)
        m_services.log.logMessage(T::jobDeleted(name));
    refreshJobList();
}

void MainForm::setHold(bool hold)
{
    const QString key = firstSelectedKey();
    if (!key.isEmpty())
        m_engine->holdByUser(key, hold);
}

void MainForm::holdJob() { setHold(true); }
void MainForm::restartJob() { setHold(false); }

void MainForm::runJobNow()
{
    const QString key = firstSelectedKey();
    if (!key.isEmpty())
        m_engine->runNowByUser(key);
}

// The selected job's runs, or every job's with no job selected; the window stays open
// beside this one and follows the selection each time it is asked for.
void MainForm::showHistory() { openHistory(firstSelectedKey(), 0); }

void MainForm::showRun(const QString &key, qint64 id)
{
    // Brings the main window forward first, so that the History window opens over a visible
    // program.
    showFromTray();
    openHistory(key, id);
}

void MainForm::openHistory(const QString &key, qint64 run)
{
    if (!m_history) {
        // Created once as a child of this window and kept, so later calls reuse it and its state.
        m_history = new HistoryForm(m_services.settings.text(settings::HistoryFile), this);
        // The callback asks the engine for its current history each time, so a history reopened
        // after the settings change is seen.
        m_history->setSource(RegistryName::canonicalPath(m_services.store.registryPath()), [this] {
            const RunHistory *history = m_engine->history();
            return history ? history->problem() : QString();
        });
    }
    m_history->showRun(key, key.isEmpty() ? QString() : captionOf(key), run);
    m_history->show();
    m_history->raise();
    m_history->activateWindow();
}

void MainForm::suspendAll()
{
    m_engine->suspendAll();
    // Suspending changes what is due, so the clocks are replanned and each row's Next Run is
    // rewritten.
    m_screen->replan();
    refreshNextRuns();
}

void MainForm::restartAll()
{
    m_engine->restartAll();
    m_screen->replan();
    refreshNextRuns();
    // The mini window's count changes with the suspension, so it is refreshed only while the mini
    // window is showing.
    if (isMiniWindowVisible())
        m_tray->setMiniJobCount(miniJobCount());
}

void MainForm::refreshNextRuns()
{
    // A suspended loop starts nothing; released, it goes on from its entries as they stand.
    for (int row = 0; row < m_model->rowCount(); ++row) {
        const QString key = m_model->keyAt(row);
        RowUpdate next;
        next.nextRun = m_engine->nextRunCell(key);
        // Only the next run is set, so update leaves each row's other cells as they are.
        m_model->update(key, next);
    }
    showNextStart();
}
void MainForm::forceStartOfDay() { m_engine->startOfDay(Engine::StartOfDayKind::Forced); }

void MainForm::renameJob(const QString &key, const QString &from, const QString &to)
{
    if (to == from || m_model->rowOfKey(key) < 0)
        return;
    Dialogs &dialogs = Dialogs::current();
    // Never merge, overwrite or lose a job: the editors' checks, before the question.
    QString refusal;
    // The checks run in order: blank, backslash, the store's name rule, then a name already used
    // by another job. Only the first failing check's message is shown.
    if (to.trimmed().isEmpty())
        refusal = T::enterJobName();
    else if (to.contains(u'\\'))
        refusal = T::jobNameHasBackslash();
    else if (!JobStore::isValidJobName(to))
        refusal = T::enterJobName();
    else {
        for (const QString &other : m_services.store.listJobs()) {
            // Case is ignored, but the job's own key does not count, so "abc" may be renamed to
            // "ABC".
            if (other.compare(to, Qt::CaseInsensitive) == 0 && other.compare(key, Qt::CaseInsensitive) != 0)
                refusal = T::jobNameExists();
        }
    }
    if (!refusal.isEmpty()) {
        dialogs.message(this, Dialogs::Kind::Warning, refusal, caption);
        return;
    }
    if (dialogs.question(this, T::renameQuestion(from, to)) != Dialogs::Answer::Yes)
        return;
    // A rename the store refuses is reported as a name that already exists.
    if (!m_services.store.renameJob(key, to)) {
        dialogs.message(this, Dialogs::Kind::Warning, T::jobNameExists(), caption);
        return;
    }
    TimerQueue &queue = m_engine->queue();
    // Today's queue entry for the job gets the new key and name, so its pending start is not lost
    // under the old key.
    for (int i = 0; i < queue.count(); ++i) {
        if (queue[i].inUse && queue[i].key.compare(key, Qt::CaseInsensitive) == 0) {
            queue[i].key = to;
            queue[i].jobName = to;
            break;
        }
    }
    if (m_engine->categories().jobListChanges)
        m_services.log.logMessage(T::jobRenamed(from, to));
    // Read before the refresh, while the row still has the old key, so the renamed job can be made
    // current again.
    const bool wasCurrent = currentKey().compare(key, Qt::CaseInsensitive) == 0;
    refreshJobList();
    if (wasCurrent)
        selectKey(to);
}

void MainForm::saveJobList()
{
    QStringList rows;
    for (int i = 0; i < m_model->rowCount(); ++i)
        rows.append(m_model->keyAt(i));
    DialogJobListUser user(this);
    JobListFile file(m_services.store, m_services.log, m_services.clock);
    file.save(rows, selectedKeys(), user);
}

void MainForm::loadJobList()
{
    DialogJobListUser user(this, m_guard);
    JobListFile file(m_services.store, m_services.log, m_services.clock);
    // The list is refreshed only when loading actually changed the store.
    if (file.load(user).storeChanged)
        refreshJobList();
}

void MainForm::configure()
{
    if (!m_configure) {
        showStatus(T::configurationMissing());
        return;
    }
    if (m_guard && !m_guard->allow(this, PasswordGuard::Action::Configure))
        return;
    // When the configuration callback returns true, every setting is read again. Otherwise only
    // the columns and rows are rebuilt from the settings already read.
    if (m_configure(this)) {
        reloadSettings();
        return;
    }
    buildColumns();
    refreshJobList();
}

void MainForm::reloadSettings()
{
    // The engine's settings and history come before the list settings, the log and the font, and
    // the columns are built last, before the rows are refreshed.
    m_engine->readSettings();
    m_engine->openHistory();
    readListSettings();
    loadLog();
    applyGeneralFont();
    m_screen->replan();
    buildColumns();
    refreshJobList();
}

void MainForm::showAbout()
{
    Dialogs::current().message(this, Dialogs::Kind::Information, T::aboutText(), T::aboutTitle());
    // The window title is set to the caption again once the box has closed.
    setWindowTitle(caption);
}

void MainForm::showHelp()
{
    if (m_help)
        m_help(this, QString());
    else
        showStatus(T::helpMissing());
}

void MainForm::rerunSetupWizard()
{
    if (m_wizard)
        m_wizard(this);
    else
        showStatus(T::wizardMissing());
}

bool MainForm::useOutput(Output output)
{
    if (!m_print) {
        showStatus(T::printingMissing());
        return false;
    }
    // The second argument is true when the log page is the current tab, so the output uses the log
    // rather than the list.
    m_print(output, m_ui->PageControl1->currentIndex() == 1);
    return true;
}

void MainForm::copyToClipboard()
{
    // A caption being edited keeps its own Ctrl+C.
    if (auto *edit = qobject_cast<QLineEdit *>(QApplication::focusWidget())) {
        // A caption editor, or any other focused line edit, copies its own selection instead of
        // the page.
        edit->copy();
        return;
    }
    useOutput(Output::Copy);
}

void MainForm::print() { useOutput(Output::Print); }
void MainForm::printSetup() { useOutput(Output::PrintSetup); }

void MainForm::showWhatsThis(QWidget *button, int helpNumber)
{
    // Created on first use and reused; it is shown just above the button's bottom edge, 20 px up.
    if (!m_whatsThis)
        m_whatsThis = new WhatsThisPopup(this);
    m_whatsThis->showText(T::helpText(helpNumber), button->mapToGlobal(QPoint(0, button->height() - 20)));
}

// ---- engine host

void MainForm::logLineAdded(const QString &line, LogLevel)
{
    QPlainTextEdit *view = m_ui->RichEdit1;
    const QTextCursor cursor = view->textCursor();
    // The view follows new lines only when the cursor sits on the last line without a selection; a
    // user reading or selecting earlier text stays where they are.
    const bool following
        = !cursor.hasSelection() && cursor.blockNumber() == view->document()->blockCount() - 1;
    const int left = view->horizontalScrollBar()->value();
    view->appendPlainText(line);
    if (following)
        putCursorAtLastLineStart(view);
    // Appending follows a long line sideways; the dates at the start must stay in view.
    view->horizontalScrollBar()->setValue(left);
}

void MainForm::putCursorAtLastLineStart(QPlainTextEdit *view)
{
    // Showing the page scrolls to the cursor: at the end of a long line it would take every
    // date out of view. Moving it scrolls nothing itself.
    const int top = view->verticalScrollBar()->value();
    const int left = view->horizontalScrollBar()->value();
    QTextCursor cursor = view->textCursor();
    cursor.movePosition(QTextCursor::End);
    cursor.movePosition(QTextCursor::StartOfBlock);
    view->setTextCursor(cursor);
    view->verticalScrollBar()->setValue(top);
    view->horizontalScrollBar()->setValue(left);
}

void MainForm::showStatus(const QString &text) { m_status->setText(text); }
QString MainForm::statusText() const { return m_status->text(); }

void MainForm::showClock(const QString &time) { m_clock->setText(time); }

bool MainForm::isMiniWindowVisible() const { return m_tray && m_tray->isMiniWindowVisible(); }

// With a mini window available, it is shown and the clocks replanned; without one, the main window
// is shown if it is hidden.
void MainForm::showMiniWindow()
{
    if (m_tray && m_tray->hasMiniWindow()) {
        // Today's queue was built at start-up, before the mini window was there to show
        // its count; an empty panel would say nothing.
        if (!m_tray->isMiniWindowVisible())
            m_tray->setMiniJobCount(miniJobCount());
        m_tray->showMiniWindow();
        m_screen->replan();
    }
    else if (!isVisible())
        show();
}

void MainForm::setMiniJobCount(const QString &text)
{
    // A queue rebuilt while every job is suspended still counts none as due.
    if (m_tray)
        m_tray->setMiniJobCount(m_engine->isSuspended() ? EngineText::allJobsSuspendedMini() : text);
}

QString MainForm::miniJobCount() const
{
    // The count is the number of entries in today's timer queue, or the suspended text while
    // everything is suspended.
    return m_engine->isSuspended() ? EngineText::allJobsSuspendedMini()
                                   : EngineText::jobsToday(m_engine->queue().count());
}

void MainForm::setMiniCaption(const QString &text)
{
    if (m_tray)
        m_tray->setMiniCaption(text);
}

void MainForm::setTrayFrame(int frame)
{
    if (m_tray)
        m_tray->setTrayFrame(frame);
}

void MainForm::showMessage(const QString &text)
{
    // A copy job of many files reports each copy: one window for all a run reports, not a
    // stack of boxes exactly on top of each other.
    if (m_pendingMessages.isEmpty())
        QTimer::singleShot(0, this, &MainForm::flushMessages);
    m_pendingMessages.append(text);
}

void MainForm::flushMessages()
{
    if (m_pendingMessages.isEmpty())
        return;
    // The messages are joined one per line and the list is cleared before the notice opens, so
    // messages that arrive while it is open start a new batch.
    const QString text = m_pendingMessages.join(u'\n');
    m_pendingMessages.clear();
    Dialogs::current().notice(this, text, caption);
}

// Lets the engine keep the window responsive during long work by running pending events in place.
void MainForm::processPendingEvents() { QApplication::processEvents(); }

// The engine's quit closes without questions, so nothing can refuse it.
void MainForm::quit() { closeWithoutQuestions(); }
