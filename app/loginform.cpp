/*
 * Builds a small login row and a strip of links, and leads from typed credentials to a started
 * login. Return in an edit or a click on the button runs askRemember(), which swaps the form for a
 * prompt; either answer runs hidePrompt() and then login(), which hands a UserAuth to the receiver
 * of loginStarted() and starts it. The form, links and prompt delete themselves on close and are
 * held by QPointer, so methods check them before use. build() has to come before the rest has any
 * effect.
 */
#include "app/loginform.h"

#include <QApplication>
#include <QBoxLayout>
#include <QEasingCurve>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>
#include <QTimer>

#include "app/kavrotexts.h"
#include "core/settingskeys.h"
#include "core/tools.h"
#include "core/userauth.h"
#include "widgets/animator.h"
#include "widgets/keyeventfilter.h"
#include "widgets/myhoverlabel.h"
#include "widgets/mylineedit.h"
#include "widgets/win7label.h"

namespace {

constexpr int PromptSlideMs = 500;
// Shorter than the slide: at 300 of 500 ms the OutQuart curve has covered 1 - 0.4^4, about 97 % of
// the way, so the prompt closes when it has all but arrived.
constexpr int PromptCloseMs = 300;
constexpr int PromptHeight = 21;
constexpr int LoginEditWidth = 70;
constexpr int LinksWidth = 180;
constexpr int LinksHeight = 20;

} // namespace

LoginForm::LoginForm(QWidget *window)
    : QObject(window)
    , m_window(window)
{
}

bool LoginForm::showAgain()
{
    // The pointers turn null when the widgets are deleted, so a closed form counts as none and the
    // caller has to build a new one.
    if (!m_form || !m_links)
        return false;
    m_form->show();
    m_links->show();
    return true;
}

void LoginForm::build(QBoxLayout *layout)
{
    // The form comes first: buildLinks() ends in retranslate(), which does nothing unless both the
    // form and the links exist.
    buildForm(layout);
    buildLinks();
}

void LoginForm::close()
{
    if (m_form)
        m_form->close();
    if (m_links)
        m_links->close();
    // Deletion on close is deferred to the event loop, so the pointers are cleared by hand. From
    // here on the other methods see no form, and build() may follow at once.
    m_form = nullptr;
    m_links = nullptr;
}

void LoginForm::setControlsEnabled(bool enabled)
{
    for (QWidget *control : controls())
        control->setEnabled(enabled);
}

// The prompt is the parent of the button that was clicked; it slides down while the login form
// slides back into its place.
void LoginForm::hidePrompt()
{
    // sender() is set only while a signal is being handled, so a direct call of this method does
    // nothing.
    auto *button = qobject_cast<QWidget *>(sender());
    if (!m_form || !button || !button->parentWidget())
        return;
    QWidget *prompt = button->parentWidget();
    // Owned by the form, so the animations end with it if a login closes the form during the
    // slide.
    auto *group = new QParallelAnimationGroup(m_form);
    auto *down = new QPropertyAnimation(prompt, "pos", group);
    down->setDuration(PromptSlideMs);
    down->setEasingCurve(QEasingCurve::OutQuart);
    down->setStartValue(prompt->pos());
    down->setEndValue(prompt->pos() + QPoint(0, PromptHeight));
    auto *back = new QPropertyAnimation(m_form, "pos", group);
    back->setDuration(PromptSlideMs);
    back->setEasingCurve(QEasingCurve::OutQuart);
    back->setStartValue(QPoint(m_form->x(), PromptHeight));
    back->setEndValue(QPoint(m_form->x(), 0));
    group->start(QAbstractAnimation::DeleteWhenStopped);
    // With the prompt as context the timer is dropped if the prompt is gone before it fires.
    // Closing also deletes the prompt, which clears m_prompt.
    QTimer::singleShot(PromptCloseMs, prompt, &QWidget::close);
}

void LoginForm::buildForm(QBoxLayout *layout)
{
    // Made without a parent; inserting it into the row's layout below gives it one.
    m_form = new TransparentToolBar(nullptr);
    m_form->setObjectName(QStringLiteral("loginForm"));
    m_form->setStyleSheet(QStringLiteral("margin-left: 5px;"));
    m_form->setFixedHeight(24);
    m_form->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Maximum);
    m_form->setAttribute(Qt::WA_DeleteOnClose);
    for (const char *name : {"loginEdit", "passEdit"}) {
        auto *edit = new MyLineEdit(m_form);
        edit->setObjectName(QLatin1String(name));
        edit->setFixedWidth(Tools::fontScaled(LoginEditWidth, edit->font()));
        edit->setStyleSheet(QStringLiteral("QLineEdit { border: 1px solid gray; border-radius: "
                                           "3px; margin: 0 3px 0 0; }"));
        connect(edit, &MyLineEdit::focusIn, this, &LoginForm::showLinks);
        connect(edit, &MyLineEdit::focusOut, this, &LoginForm::hideLinks);
        connect(edit, &QLineEdit::returnPressed, this, &LoginForm::askRemember);
        m_form->addWidget(edit);
    }
    m_form->findChild<QLineEdit *>(QStringLiteral("passEdit"))->setEchoMode(QLineEdit::Password);
    auto *button = new MyHeaderButton(m_form);
    button->setFixedHeight(18);
    connect(button, &QAbstractButton::clicked, this, &LoginForm::askRemember);
    m_form->addWidget(button);
    // The small menu sits first in the row unless it is a tool bar of its own.
    const int index
            = Tools::store()->value(Key::AppearanceDraggableSmallMenu, false).toBool() ? 0 : 1;
    // The clamp covers a row that is still empty: index 1 becomes 0 there, while with one item
    // present the form goes second.
    layout->insertWidget(qMin(index, layout->count()), m_form, 0, Qt::AlignBottom);
    m_form->show();
}

void LoginForm::buildLinks()
{
    // A child of the window and not of the form, whose fixed height of 24 would clip links that
    // open below it.
    m_links = new MyHeaderButton(m_window);
    m_links->setPanelMode(true);
    m_links->setAttribute(Qt::WA_DeleteOnClose);
    m_links->hide();
    // Starts at height 0, the closed state, so that the first showLinks() slides it open from
    // nothing.
    m_links->resize(LinksWidth, 0);
    auto *layout = new QHBoxLayout(m_links);
    layout->setContentsMargins(3, 3, 3, 3);
    layout->setSpacing(0);
    const QString site = QStringLiteral("http://") + Tools::webHost();
    auto *remind
            = new MyHoverLabel(site + QStringLiteral("/lost_password.html"), QString(), m_links);
    auto *signUp = new MyHoverLabel(site + QStringLiteral("/signup.html"), QString(), m_links);
    remind->setObjectName(QStringLiteral("remindLink"));
    signUp->setObjectName(QStringLiteral("signUpLink"));
    for (QLabel *label : {static_cast<QLabel *>(remind), static_cast<QLabel *>(signUp)})
        label->setStyleSheet(QStringLiteral("font-size: 10px; margin: 0 1px;"));
    layout->addWidget(remind);
    layout->addStretch();
    layout->addWidget(signUp);
    retranslate();
}

void LoginForm::retranslate()
{
    if (!m_form || !m_links)
        return;
    // controls() gives the login edit, the password edit and the button in this order; the
    // placeholders and the casts below depend on it.
    const QList<QWidget *> fields = controls();
    const QString tip = KavroTexts::tr("Use login and password from ") + Tools::webHost();
    const QStringList placeholders{KavroTexts::tr("Login"), KavroTexts::tr("Password")};
    for (int index = 0; index < placeholders.size(); ++index) {
        auto *edit = static_cast<QLineEdit *>(fields.at(index));
        edit->setPlaceholderText(placeholders.at(index));
        edit->setToolTip(tip);
    }
    static_cast<MyHeaderButton *>(fields.at(2))->setText(KavroTexts::tr(">"));
    m_links->findChild<QLabel *>(QStringLiteral("remindLink"))
            ->setText(KavroTexts::tr("Remind password"));
    m_links->findChild<QLabel *>(QStringLiteral("signUpLink"))->setText(KavroTexts::tr("Sign up"));
    retranslatePrompt();
}

// The login edit, the password edit and the button, in that fixed order. The list is empty without
// a form, so callers that use an index must check m_form first.
QList<QWidget *> LoginForm::controls() const
{
    if (!m_form)
        return {};
    return {m_form->findChild<QLineEdit *>(QStringLiteral("loginEdit")),
            m_form->findChild<QLineEdit *>(QStringLiteral("passEdit")),
            m_form->findChild<MyHeaderButton *>()};
}

void LoginForm::slideLinks(const QSize &from, const QSize &to)
{
    auto *slide = new Animator(m_links, "size", from, to, PromptSlideMs, QEasingCurve::OutQuart);
    slide->start(QAbstractAnimation::DeleteWhenStopped);
}

void LoginForm::showLinks()
{
    const QSize open(LinksWidth, LinksHeight);
    // Links already fully open stay as they are when the focus passes from one edit to the other.
    if (!m_form || !m_links || m_links->size() == open)
        return;
    // A form at (100, 50) in the window puts the links at (87, 72). The position is taken anew at
    // each opening, as the form may have moved.
    m_links->move(m_form->mapTo(m_window, QPoint(0, 0)) + QPoint(-13, 22));
    m_links->show();
    // Slides from the present size, so links caught half closed open again from there.
    slideLinks(m_links->size(), open);
}

// A focus-out arrives before the focus lands elsewhere; the check runs once it has landed.
void LoginForm::hideLinks()
{
    if (!m_form || !m_links)
        return;
    // The first pass comes from an edit's focusOut and only schedules the second. There the sender
    // is no longer an edit, so the code goes on to the focus check; the form may have closed in
    // between, hence the guard above runs again.
    if (qobject_cast<QLineEdit *>(sender())) {
        QTimer::singleShot(0, this, &LoginForm::hideLinks);
        return;
    }
    const QList<QWidget *> fields = controls();
    QWidget *focus = QApplication::focusWidget();
    if (focus == fields.at(0) || focus == fields.at(1))
        return;
    slideLinks(QSize(LinksWidth, LinksHeight), QSize(LinksWidth, 0));
}

// The prompt rises into the form's place while the form sinks out of sight.
void LoginForm::askRemember()
{
    if (!m_form)
        return;
    QWidget *prompt = buildRememberPrompt();
    // Read before the form starts to sink. A form at (100, 50) gives the place (100, 54), and the
    // prompt rises to it from (100, 75).
    const QPoint place = m_form->mapTo(m_window, QPoint(0, 4));
    // A login may close the form while it still sinks.
    auto *group = new QParallelAnimationGroup(m_form);
    auto *rise = new Animator(prompt,
                              "pos",
                              place + QPoint(0, PromptHeight),
                              place,
                              PromptSlideMs,
                              QEasingCurve::OutQuart);
    connect(rise, &QVariantAnimation::valueChanged, m_window, QOverload<>::of(&QWidget::update));
    group->addAnimation(rise);
    group->addAnimation(new Animator(m_form,
                                     "pos",
                                     QPoint(m_form->x(), 0),
                                     QPoint(m_form->x(), PromptHeight),
                                     PromptSlideMs,
                                     QEasingCurve::OutQuart));
    group->start(QAbstractAnimation::DeleteWhenStopped);
}

QWidget *LoginForm::buildRememberPrompt()
{
    auto *prompt = new QWidget(m_window);
    // Set before retranslatePrompt() is called below, which reaches the label and buttons through
    // it.
    m_prompt = prompt;
    prompt->setAttribute(Qt::WA_DeleteOnClose);
    auto *layout = new QHBoxLayout(prompt);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(new Win7Label(QString(), prompt, true));
    const auto addButton = [prompt, layout] {
        auto *button = new MyHeaderButton(prompt);
        layout->addWidget(button);
        return button;
    };
    // Yes must be created before No: retranslatePrompt() hands out the texts by the order in which
    // findChildren() lists the buttons.
    MyHeaderButton *yes = addButton();
    MyHeaderButton *no = addButton();
    retranslatePrompt();
    // Slots run in the order of their connection. hidePrompt() goes first because it needs the
    // form: if login() led to close() before it, it would return early and leave the prompt open.
    connect(yes, &QAbstractButton::clicked, this, &LoginForm::hidePrompt);
    connect(yes, &QAbstractButton::clicked, this, [this] { login(true); });
    connect(no, &QAbstractButton::clicked, this, &LoginForm::hidePrompt);
    connect(no, &QAbstractButton::clicked, this, [this] { login(false); });
    prompt->show();
    prompt->adjustSize();
    // Owned by the Yes button and deleted with it. The filter's two commands click Yes and No, so
    // keys take the same path as the mouse.
    auto *keys = new KeyEventFilter(yes);
    yes->installEventFilter(keys);
    connect(keys, &KeyEventFilter::AcceptCommand, yes, &QAbstractButton::click);
    connect(keys, &KeyEventFilter::RejectCommand, no, &QAbstractButton::click);
    // The filter sees keys only while Yes has the focus. Taking it from an edit also lets
    // hideLinks() slide the links shut.
    yes->setFocus();
    return prompt;
}

// Each button is as wide as its text.
void LoginForm::retranslatePrompt()
{
    if (!m_prompt)
        return;
    m_prompt->findChild<Win7Label *>()->setText(KavroTexts::tr("Remember password?"));
    const QList<MyHeaderButton *> buttons = m_prompt->findChildren<MyHeaderButton *>();
    const QStringList texts{KavroTexts::tr("Yes"), KavroTexts::tr("No")};
    for (int index = 0; index < texts.size() && index < buttons.size(); ++index) {
        MyHeaderButton *button = buttons.at(index);
        button->setText(texts.at(index));
        // The 12 pixels are room beside the text: one 20 pixels wide gives a button of 32.
        button->setFixedSize(button->fontMetrics().horizontalAdvance(texts.at(index)) + 12, 17);
    }
    m_prompt->adjustSize();
}

void LoginForm::login(bool remember)
{
    if (!m_form)
        return;
    // The fields stay disabled after this, so no second login can be typed meanwhile;
    // setControlsEnabled(true) opens them again.
    const QList<QWidget *> fields = controls();
    for (QWidget *field : fields)
        field->setEnabled(false);
    auto *auth = new UserAuth(static_cast<QLineEdit *>(fields.at(0))->text(),
                              static_cast<QLineEdit *>(fields.at(1))->text());
    auth->setProperty("remember", remember);
    // Emitted after the property is set and before Login(), so the receiver can read "remember"
    // and connect to auth before anything happens.
    emit loginStarted(auth);
    auth->Login();
}
