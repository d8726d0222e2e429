#pragma once

#include <tuple>

#include <QList>
#include <QString>
#include <QWidget>

class QAbstractButton;
class QCheckBox;
class QCompleter;

namespace Ui {
class SettingsClass;
}

// One page of the settings window. The dialog's form builds every page's widgets; the page
// loads its keys into them and writes each change back, except while the dialog holds the
// writes back (as it fills or retranslates the form).
class SettingsPage : public QWidget
{
    Q_OBJECT

public:
    explicit SettingsPage(QWidget *parent = nullptr);

    // Takes the form the page lives in, connects the slots named after its widgets and loads.
    void setUp(const Ui::SettingsClass *ui);
    void setReady(bool ready) { m_ready = ready; }
    // Applies the texts the form does not carry, anew in the language just loaded.
    virtual void retranslate() { }

signals:
    // Around a wait in a local event loop, during which the dialog must not close.
    void waitStarted();
    void waitEnded();
    // An entry for the system's start of the program could not be written or removed.
    void autostartFailed();

protected:
    virtual void load() = 0;
    const Ui::SettingsClass &ui() const { return *m_ui; }
    bool isReady() const { return m_ready; }
    // A completer of folder names for the page's folder edits.
    static QCompleter *newFolderCompleter(QObject *parent);
    void storeChecked(const QString &key, const QAbstractButton *box) const;
    // Check boxes that show a key of the store, each with the default this page reads.
    static void checkFromStore(const QList<std::tuple<QCheckBox *, QString, bool>> &boxes);

    bool m_ready = false;

private:
    const Ui::SettingsClass *m_ui = nullptr;
};
