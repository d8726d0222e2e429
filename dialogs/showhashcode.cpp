/*
 * Builds a dialog around one Hashcode object, either parsed from text and owned by the dialog or
 * borrowed from the caller, and lets the user copy, edit or delete through it. Both constructors
 * lead to init, which lays out the form and then fills it from the key. Saving writes the edited
 * fields into the key, rebuilds its text and shows the result. Deleting asks for confirmation,
 * obtains a deletion key and then continues on the provider's signals. The key is held in a
 * QPointer because a caller's key can be destroyed while the dialog is open.
 */
#include "dialogs/showhashcode.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "core/hashcode.h"
#include "core/sessioninfo.h"
#include "core/task.h"
#include "core/tools.h"
#include "platform/messages.h"
#include "widgets/programclipboard.h"

namespace {

const char *const GroupStyle
        = "QGroupBox {\n\tborder: 0;\n    padding-left: 20px;\n\tpadding-top: "
          "20px;\n\tfont-size: 15px;\n}\nQGroupBox::title {\n\tcolor: #018383;\n}";

} // namespace

ShowHashcode::ShowHashcode(QWidget *parent, const QString &text, bool moderator)
    : QDialog(parent, Qt::Window)
    , m_provider(nullptr, false)
{
    // Closing this window does not count when Qt decides whether the last window has gone and the
    // application should quit.
    setAttribute(Qt::WA_QuitOnClose, false);
    auto *own = new Hashcode;
    // The dialog as parent frees the key, also when the text below does not parse.
    own->setParent(this);
    m_hashcode = own;
    // Skipping init also skips connectSlotsByName, so no button of a disabled dialog is wired to a
    // slot.
    if (!own->parse(text)) {
        setDisabled(true);
        return;
    }
    init(moderator, false);
}

ShowHashcode::ShowHashcode(QWidget *parent, Hashcode *hashcode, bool moderator)
    : QDialog(parent, Qt::Window)
    , m_hashcode(hashcode)
    , m_provider(nullptr, false)
{
    setAttribute(Qt::WA_QuitOnClose, false);
    connect(hashcode, &QObject::destroyed, this, &QWidget::close);
    init(moderator, true);
}

// The moderator flag lifts the uploader check, while collapsed merely starts with the edit group
// hidden. An uploader who comes through the second constructor sees no edit group until Edit is
// pressed; anyone else who is not a moderator gets neither the group nor the button.
void ShowHashcode::init(bool moderator, bool collapsed)
{
    buildForm();
    setWindowTitle(tr("Hashcode of file \"%1\"").arg(m_hashcode->fileName()));
    m_textEdit.setPlainText(wrapHashcodeText(m_hashcode->toString()));
    m_filename.setText(m_hashcode->fileName());
    // The key's password is not put into the field. It stays empty, and on_saveHashcode_clicked
    // reads an empty field as no change.
    m_password.setPlaceholderText(tr("[Password hidden]"));
    m_deleteFile.setIcon(QIcon(QStringLiteral(":/Kavro/menu_delete_hover")));
    // The Save and Delete buttons sit inside the edit group, so hiding it takes them away too, and
    // hiding Edit leaves no way to bring them back.
    if (m_hashcode->uploader() != sessionRecord.login && !moderator) {
        m_edit.hide();
        m_groupBox.hide();
    }
    if (collapsed)
        m_groupBox.hide();
}

// The widgets are value members that the layouts reparent to one another. The header therefore has
// to declare each container before its contents: members are destroyed in reverse order, so a
// child detaches itself before its parent goes, and no parent tries to delete a member.
void ShowHashcode::buildForm()
{
    resize(808, 330);
    m_widget.setObjectName(QStringLiteral("widget"));
    // The selector matches the object name set above, which keeps the background from cascading to
    // the child widgets.
    m_widget.setStyleSheet(QStringLiteral("#widget { background: palette(base); }"));
    m_groupBox2.setStyleSheet(QLatin1String(GroupStyle));
    m_groupBox.setStyleSheet(QLatin1String(GroupStyle));

    auto *keyLayout = new QVBoxLayout(&m_groupBox2);
    keyLayout->setSpacing(6);
    keyLayout->setContentsMargins(11, 11, 11, 11);
    keyLayout->addWidget(&m_textEdit);

    auto *editLayout = new QGridLayout(&m_groupBox);
    editLayout->setSpacing(10);
    editLayout->setContentsMargins(15, 15, 15, 15);
    m_label.setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_label.setBuddy(&m_filename);
    editLayout->addWidget(&m_label, 0, 0);
    editLayout->addWidget(&m_filename, 0, 1, 1, 3);
    m_label2.setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_label2.setBuddy(&m_password);
    editLayout->addWidget(&m_label2, 1, 0);
    m_password.setEchoMode(QLineEdit::Password);
    // Spans two columns where the file name spans three, which leaves column 3 for the checkbox.
    editLayout->addWidget(&m_password, 1, 1, 1, 2);
    editLayout->addWidget(&m_deletePassword, 1, 3);
    auto *editButtons = new QHBoxLayout;
    editButtons->setSpacing(10);
    editButtons->setContentsMargins(0, 6, 0, 0);
    m_deleteFile.setStyleSheet(QStringLiteral("padding: 5px 15px; color: #ff0000;"));
    m_deleteFile.setMaximumWidth(Tools::fontScaled(157, m_deleteFile.font()));
    m_saveHashcode.setStyleSheet(QStringLiteral("padding: 5px 30px;"));
    editButtons->addWidget(&m_deleteFile);
    editButtons->addStretch();
    editButtons->addWidget(&m_saveHashcode);
    editLayout->addLayout(editButtons, 2, 0, 1, 4);

    auto *inner = new QVBoxLayout(&m_widget);
    inner->setSpacing(6);
    inner->setContentsMargins(11, 11, 11, 11);
    inner->addWidget(&m_groupBox2);
    inner->addWidget(&m_groupBox);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    buttons->setContentsMargins(15, 15, 15, 15);
    buttons->addStretch();
    m_pushButton.setStyleSheet(QStringLiteral("padding: 5px 30px;"));
    m_edit.setStyleSheet(QStringLiteral("padding: 5px 20px;"));
    buttons->addWidget(&m_pushButton);
    buttons->addWidget(&m_edit);

    auto *grid = new QGridLayout(this);
    grid->setSpacing(0);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(&m_widget, 0, 0, 1, 2);
    grid->addLayout(buttons, 1, 0, 1, 2);

    // These names are what connectSlotsByName looks for: "edit" pairs with on_edit_clicked,
    // "saveHashcode" with on_saveHashcode_clicked. Changing a string here without its slot leaves
    // that slot unconnected.
    const QList<QPair<QWidget *, const char *>> names = {{&m_groupBox2, "groupBox_2"},
                                                         {&m_textEdit, "textEdit"},
                                                         {&m_groupBox, "groupBox"},
                                                         {&m_filename, "filename"},
                                                         {&m_password, "password"},
                                                         {&m_deletePassword, "deletePassword"},
                                                         {&m_deleteFile, "deleteFile"},
                                                         {&m_saveHashcode, "saveHashcode"},
                                                         {&m_pushButton, "pushButton"},
                                                         {&m_edit, "edit"}};
    for (const auto &name : names)
        name.first->setObjectName(QLatin1String(name.second));
    // Qt links the tab order of widgets in one window, so this has to follow the layouts that
    // bring them into the dialog.
    setTabOrder(&m_pushButton, &m_edit);
    setTabOrder(&m_edit, &m_filename);
    setTabOrder(&m_filename, &m_password);
    setTabOrder(&m_password, &m_deletePassword);
    retranslateForm();
    // The search covers the dialog's children by object name, so both the reparenting and the
    // naming must be done by now.
    QMetaObject::connectSlotsByName(this);
}

// The texts here are looked up in the ShowHashcodeClass context, whereas tr in the other methods
// uses ShowHashcode. Moving a string from one to the other loses its translation.
void ShowHashcode::retranslateForm()
{
    m_groupBox2.setTitle(QCoreApplication::translate("ShowHashcodeClass", "Hashcode"));
    m_groupBox.setTitle(QCoreApplication::translate("ShowHashcodeClass", "Edit"));
    m_label.setText(QCoreApplication::translate("ShowHashcodeClass", "File name:"));
    m_label2.setText(QCoreApplication::translate("ShowHashcodeClass", "Password:"));
    m_deletePassword.setText(QCoreApplication::translate("ShowHashcodeClass", "Remove password"));
    m_deleteFile.setText(QCoreApplication::translate("ShowHashcodeClass", "Delete from server"));
    m_saveHashcode.setText(QCoreApplication::translate("ShowHashcodeClass", "Save"));
    m_pushButton.setText(QCoreApplication::translate("ShowHashcodeClass", "Copy to clipboard"));
    m_edit.setText(QCoreApplication::translate("ShowHashcodeClass", "Edit"));
}

void ShowHashcode::on_pushButton_clicked()
{
    // Copies what the view shows, that is the text after wrapHashcodeText, so edits not yet saved
    // are not in it.
    ProgramClipboard::setText(m_textEdit.toPlainText());
}

void ShowHashcode::on_edit_clicked()
{
    // isHidden reports the group's own hidden flag, so each click flips it.
    m_groupBox.setVisible(m_groupBox.isHidden());
}

void ShowHashcode::on_deletePassword_stateChanged(int state)
{
    // State 0 is Qt::Unchecked: a new password can be typed only while removal is not ticked.
    m_password.setEnabled(state == 0);
}

void ShowHashcode::on_saveHashcode_clicked()
{
    if (!m_hashcode)
        return;
    const bool removePassword = m_deletePassword.isChecked();
    // The checkbox wins over a typed password and passes a null string. With the box clear and the
    // field empty, setPassword is not called at all.
    if (!m_password.text().isEmpty() || removePassword)
        m_hashcode->setPassword(removePassword ? QString() : m_password.text());
    m_hashcode->setFileName(m_filename.text());
    const QString text = m_hashcode->rebuild();
    // An empty result from rebuild means the key cannot be changed, and the text on view stays as
    // it was.
    if (text.isEmpty()) {
        Messages::showFor(this,
                          Messages::Warning,
                          tr("Cannot save"),
                          tr("This hashcode is of an old kind and cannot be changed."));
        return;
    }
    // Parsing the rebuilt text back makes the key object and the view follow the same string.
    m_hashcode->parse(text);
    m_textEdit.setPlainText(wrapHashcodeText(text));
}

void ShowHashcode::on_deleteFile_clicked()
{
    const QString question = tr("Do you really want to delete this file <b>from the server</b>?"
                                "<b style=\"color:red\">You can't undo this operation!</b>");
    const QString title = tr("Are you sure?");
    // The lambda captures the local strings by reference, so it must not be kept beyond this slot.
    const auto confirm = [&] { return Tools::askQuestion(title, question, true, false); };
    if (!m_hashcode || !Messages::askFor(this, confirm))
        return;
    m_deletionKey = deletionKey();
    if (m_deletionKey.isEmpty())
        return;
    // Drops the connections of an earlier click; without this a second attempt would send the
    // request and show its messages twice.
    disconnect(&m_provider, nullptr, this, nullptr);
    connect(&m_provider, &AbstractProvider::connected, this, &ShowHashcode::sendDeleteRequest);
    connect(&m_provider, &AbstractProvider::error, this, &ShowHashcode::showDeleteError);
    connect(&m_provider, &AbstractProvider::finished, this, &ShowHashcode::showFileRemoved);
    // Started after the connections are made, so no signal can be missed. The three slots above
    // carry on from here.
    m_provider.Connect(m_hashcode->server());
}

// An upload task keeps the deletion key its receipt shows; other keys need it typed.
QString ShowHashcode::deletionKey()
{
    // The cast gives null unless the key's parent is a Task. A key parsed by the text constructor
    // has the dialog as its parent, so its deletion key is typed in.
    auto *task = qobject_cast<Task *>(m_hashcode->parent());
    if (task && !task->password().isEmpty())
        return task->password();
    bool ok = false;
    const QString label
            = tr("Enter deletion key<br /><br /><em><b>Where is that key?</b><br />Deletion key is "
                 "in the .txt file generated on file upload.<br />Files uploaded by Kavro below "
                 "version 0.9 can't be deleted due to the security reasons. </em>");
    const QString title = tr("Deleting");
    const QString key = Messages::askFor(this, [&] {
        return Messages::current()->inputText(title, label, QString(), true, &ok);
    });
    // Cancelling gives an empty string, which on_deleteFile_clicked takes as a reason to stop, the
    // same as accepting an empty field.
    return ok ? key : QString();
}

void ShowHashcode::sendDeleteRequest()
{
    if (!m_hashcode)
        return;
    // The third argument joins the deletion key and the server id with a bar: key "abc" on server
    // 7 is sent as "abc|7".
    m_provider.DeleteFile(m_hashcode->path(),
                          m_hashcode->fileName(),
                          m_deletionKey + QLatin1Char('|')
                                  + QString::number(m_hashcode->serverId()),
                          1,
                          0);
}

// Just ConnectionError gets the connection text; every other error value is reported as a failure
// to delete.
void ShowHashcode::showDeleteError(AbstractProvider::Error error)
{
    Messages::showFor(this,
                      Messages::Information,
                      tr("Error"),
                      error == AbstractProvider::ConnectionError ? tr("Cannot connect to server!")
                                                                 : tr("Cannot delete this file!"));
}

void ShowHashcode::showFileRemoved()
{
    Messages::showFor(this,
                      Messages::Information,
                      tr("File has been removed"),
                      tr("File has been removed from server."));
}
