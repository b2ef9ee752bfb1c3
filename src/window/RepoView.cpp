/*
 * Builds a repository window: a splitter holding the sidebar, change list and change detail, a
 * toolbar of four buttons, a sheet presenter for its dialogs, and a five-second refresh timer. The
 * controller drives the columns. Its selectionChanged refills the detail column, the change list's
 * visibility starts and stops the timer and loads the change log, and the sidebar's appearance
 * selects the first bookmark and remote. Each time the window is shown it publishes its controller
 * and dialog state to FocusedValues, for the menus outside the window.
 */
#include "window/RepoView.h"

#include "dialogs/SheetPresenter.h"
#include "model/RepoController.h"
#include "widgets/AsyncButton.h"
#include "widgets/ButtonStyles.h"
#include "widgets/Icons.h"
#include "window/ChangeList.h"
#include "window/ChangeView.h"
#include "window/FocusedValues.h"
#include "window/Sidebar.h"

#include <QAction>
#include <QShowEvent>
#include <QSplitter>
#include <QToolBar>
#include <QToolButton>

namespace {

QToolButton *toolbarButton(const QString &title, const QString &symbol,
                           const QString &accessibleName)
{
    auto *button = new QToolButton;
    button->setText(title);
    button->setIcon(icons::symbol(symbol));
    // The accessible name can be longer than the visible title, as with Commit and Push.
    button->setAccessibleName(accessibleName);
    VerticalLabelStyle::apply(button);
    return button;
}

// Runs the controller's operation on a press, busy until it ends.
AsyncButton *asyncButton(QToolButton *button, QPointer<RepoController> controller,
                         QCoro::Task<> (RepoController::*operation)())
{
    // Only the title is read from the QToolButton, which is passed to the AsyncButton as its last
    // argument. The controller is held by QPointer, so a press after the controller is gone does
    // nothing.
    return new AsyncButton(
        button->text(),
        [controller, operation]() -> QCoro::Task<> {
            if (controller)
                co_await (controller.data()->*operation)();
        },
        nullptr, button);
}

QWidget *spacer()
{
    auto *widget = new QWidget;
    // The two expanding spacers placed on either side centre the buttons in the toolbar.
    widget->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    return widget;
}

} // namespace

RepoView::RepoView(RepoController *controller, QWidget *parent)
    : QMainWindow(parent), m_controller(controller), m_sidebar(new Sidebar(controller)),
      m_changeList(new ChangeList(controller)),
      m_changeView(new ChangeView(controller->registrar())),
      m_splitter(new QSplitter(Qt::Horizontal)),
      m_sheets(new SheetPresenter(this, [this] { return m_controller.data(); })),
      m_timer(new QTimer(this))
{
    m_splitter->addWidget(m_sidebar);
    m_splitter->addWidget(m_changeList);
    m_splitter->addWidget(m_changeView);
    // With factors 0, 1 and 2 the sidebar keeps its width on resize, and the list and detail
    // columns share any width change in a one-to-two ratio.
    m_splitter->setStretchFactor(0, 0);
    m_splitter->setStretchFactor(1, 1);
    m_splitter->setStretchFactor(2, 2);
    // The starting widths sum to 1000 pixels, inside the 1100 pixel window width set below.
    m_splitter->setSizes({180, 300, 520});
    setCentralWidget(m_splitter);
    buildToolbar();
    resize(1100, 700);

    m_timer->setInterval(5000);
    m_timer->setTimerType(Qt::PreciseTimer);
    // Each tick starts a refresh of its own; ticks neither wait for nor cancel each other.
    connect(m_timer, &QTimer::timeout, this, [this] {
        if (m_controller)
            m_controller->refreshSelectedChangeDiffs();
    });

    connect(m_sidebar, &Sidebar::appeared, this, [this] {
        if (m_controller)
            m_controller->selectFirstBookmarkAndRemote();
    });
    connect(m_changeList, &ChangeList::shown, this, [this] {
        // The timer runs only while the change list is visible, and hiding the list stops it, so a
        // hidden list causes no diff refreshes.
        m_timer->start();
        if (m_controller)
            m_controller->loadChangeLog();
    });
    connect(m_changeList, &ChangeList::hidden, m_timer, &QTimer::stop);

    connect(m_controller, &RepoController::selectionChanged, this, &RepoView::showSelectedChange);
    // Filled once here because the selection may already hold changes before any selectionChanged
    // arrives.
    showSelectedChange();
    // Published at construction and again on each later non-spontaneous show.
    publishFocusedValues();
}

RepoView::~RepoView()
{
    // The columns go while the controller, a child of the window too, still stands.
    delete m_splitter;
}

RepoController *RepoView::controller() const
{
    return m_controller;
}

void RepoView::buildToolbar()
{
    auto *toolbar = new QToolBar;
    toolbar->setMovable(false);
    toolbar->setFloatable(false);
    toolbar->toggleViewAction()->setVisible(false);
    toolbar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    toolbar->setIconSize(VerticalLabelStyle::iconSize(toolbar));
    addToolBar(toolbar);

    // A guarded copy for the button lambdas, which may run after the controller is destroyed.
    const QPointer<RepoController> controller = m_controller;
    auto *addChange = toolbarButton(tr("Add Change"), QStringLiteral("plus"), tr("Add Change"));
    m_addChange = asyncButton(addChange, controller, &RepoController::addChange);

    auto *commit = toolbarButton(tr("Commit"), QStringLiteral("c.square"), tr("Commit Change"));
    // Commit presents the add-change sheet instead of running an operation directly.
    connect(commit, &QToolButton::clicked, this, [this] { m_sheets->setSheet(Sheet::addChange); });

    auto *push =
        toolbarButton(tr("Push"), QStringLiteral("square.and.arrow.up"), tr("Push Changes"));
    connect(push, &QToolButton::clicked, this, [this] { m_sheets->setSheet(Sheet::push); });

    auto *pull =
        toolbarButton(tr("Pull"), QStringLiteral("square.and.arrow.down"), tr("Pull Changes"));
    m_pull = asyncButton(pull, controller, &RepoController::pull);

    toolbar->addWidget(spacer());
    toolbar->addWidget(m_addChange);
    toolbar->addWidget(commit);
    toolbar->addWidget(push);
    toolbar->addWidget(m_pull);
    toolbar->addWidget(spacer());
    // Holds the plain QToolButtons, including the two that the AsyncButtons wrap, so this list
    // differs from the widgets added to the toolbar.
    m_buttons = {addChange, commit, push, pull};
}

QList<QToolButton *> RepoView::toolbarButtons() const
{
    return m_buttons;
}

ChangeSet RepoView::selection() const
{
    // An empty set once the controller is gone.
    return m_controller ? m_controller->repo().selectedChanges : ChangeSet();
}

void RepoView::showSelectedChange()
{
    // Only the first selected change is shown; with several selected, the others do not appear
    // here.
    m_changeView->setChange(selection().first());
}

void RepoView::publishFocusedValues()
{
    auto &values = FocusedValues::instance();
    // This window and its sidebar both publish the controller for the same top-level window, and
    // each publish replaces the earlier binding.
    values.publishRepoController(window(), controllerBinding(m_controller));
    const QPointer<RepoView> self(this);
    // The getter falls back to Sheet::addChange when no sheet is shown or the view is gone. The
    // setter presents the written sheet through this window's presenter.
    values.publishSheetToShow(window(), Binding<Sheet>{[self] {
                                                           const std::optional<Sheet> shown =
                                                               self ? self->m_sheets->sheet()
                                                                    : std::nullopt;
                                                           return shown.value_or(Sheet::addChange);
                                                       },
                                                       [self](const Sheet &sheet) {
                                                           if (self)
                                                               self->m_sheets->setSheet(sheet);
                                                       }});
}

void RepoView::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // Spontaneous shows come from the window system, such as restoring a minimized window. Only
    // shows that the application starts republish.
    if (!event->spontaneous())
        publishFocusedValues();
}
