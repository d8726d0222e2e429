#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSize>

#include "widgets/myheaderbutton.h"
#include "widgets/transparenttoolbar.h"

class QBoxLayout;
class UserAuth;

// The inline login form of the anonymous account: the login and password edits with ">", the
// links that slide open under them while an edit has the focus, and the "Remember password?"
// prompt whose answer starts the login.
class LoginForm : public QObject
{
    Q_OBJECT

public:
    explicit LoginForm(QWidget *window);

    TransparentToolBar *form() const { return m_form; }
    MyHeaderButton *links() const { return m_links; }

    // Shows a form built before; false when there is none.
    bool showAgain();
    // Builds the form into layout, the row beside the tab bars, and the links over the window.
    void build(QBoxLayout *layout);
    // Both delete themselves on close.
    void close();
    void setControlsEnabled(bool enabled);
    void login(bool remember);
    // Gives the form, its links and an open prompt the texts of the language now in use.
    void retranslate();

signals:
    // A login with the typed credentials, before it starts; the receiver owns auth.
    void loginStarted(UserAuth *auth);

private slots:
    void showLinks();
    void hideLinks();
    void askRemember();
    void hidePrompt();

private:
    void buildForm(QBoxLayout *layout);
    void buildLinks();
    QWidget *buildRememberPrompt();
    void retranslatePrompt();
    void slideLinks(const QSize &from, const QSize &to);
    QList<QWidget *> controls() const;

    QWidget *m_window;
    QPointer<TransparentToolBar> m_form;
    QPointer<MyHeaderButton> m_links;
    QPointer<QWidget> m_prompt;
};
