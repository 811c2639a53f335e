/*
 * Asks for a user name and password on behalf of code that may run on any thread. The prompt class
 * first makes sure that widgets can be shown, then moves to the application's thread if needed,
 * and there runs the dialog through the prompts interface. The answer travels back through the
 * caller's own strings.
 */
#include "editor/shell/CredentialsDialog.h"

#include "editor/shell/DialogFrame.h"
#include "platform/prompts/Prompts.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QThread>
#include <QUrl>
#include <QVBoxLayout>

CredentialsDialog::CredentialsDialog(const QString& url, const QString& realm, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("CredentialsDialog"));
    DialogFrame::applyTitleBar(*this);
    setWindowTitle(tr("Authentication Required"));

    auto* layout = new QVBoxLayout(this);
    auto* intro = new QLabel(tr("The server requires a user name and password."), this);
    intro->setObjectName(QStringLiteral("introLabel"));
    layout->addWidget(intro);

    auto* form = new QFormLayout;
    m_serverLabel = new QLabel(serverOf(url), this);
    m_serverLabel->setObjectName(QStringLiteral("serverLabel"));
    // The realm and the server are shown as plain text, so markup in them appears as typed instead
    // of being rendered.
    m_serverLabel->setTextFormat(Qt::PlainText);
    form->addRow(tr("Server:"), m_serverLabel);
    m_realmLabel = new QLabel(realm, this);
    m_realmLabel->setObjectName(QStringLiteral("realmLabel"));
    m_realmLabel->setTextFormat(Qt::PlainText);
    form->addRow(tr("Realm:"), m_realmLabel);
    m_userEdit = new QLineEdit(this);
    m_userEdit->setObjectName(QStringLiteral("userEdit"));
    m_userEdit->setMinimumWidth(220);
    form->addRow(tr("&User name:"), m_userEdit);
    m_passwordEdit = new QLineEdit(this);
    m_passwordEdit->setObjectName(QStringLiteral("passwordEdit"));
    m_passwordEdit->setEchoMode(QLineEdit::Password);
    form->addRow(tr("&Password:"), m_passwordEdit);
    layout->addLayout(form);
    layout->addSpacing(8);

    QDialogButtonBox* buttons = DialogFrame::addOkCancelButtons(*this, *layout);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    m_userEdit->setFocus();
    DialogFrame::fixSize(*this);
}

QString CredentialsDialog::serverOf(const QString& url)
{
    const QUrl parsed(url);
    if (!parsed.isValid() || parsed.host().isEmpty())
        return url;
    // Never the user, password, path or query of the address: only where the server is.
    return parsed.adjusted(QUrl::RemoveUserInfo | QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment)
        .toString();
}

void CredentialsDialog::setUser(const QString& user)
{
    m_userEdit->setText(user);
    // With the name already filled in, the password is what remains to be typed. An empty name
    // leaves the focus where the constructor put it.
    if (!user.isEmpty())
        m_passwordEdit->setFocus();
}

QString CredentialsDialog::user() const
{
    return m_userEdit->text();
}

QString CredentialsDialog::password() const
{
    return m_passwordEdit->text();
}

bool DialogCredentialsPrompt::askCredentials(const QString& url, const QString& realm, QString& user,
                                             QString& password)
{
    QCoreApplication* application = QCoreApplication::instance();
    // Widgets need a QApplication. The cast also gives null when there is no application object at
    // all, so the thread test below can rely on the pointer.
    if (qobject_cast<QApplication*>(application) == nullptr)
        return false;
    // A blocking call queued to the thread that makes it would wait for itself for ever, so this
    // case calls directly.
    if (QThread::currentThread() == application->thread())
        return askHere(url, realm, user, password);
    // A transfer on another thread waits while the application's thread asks.
    bool answered = false;
    // Capturing by reference works because this thread stays blocked until the lambda has
    // returned, which keeps the arguments and the local result alive. It also means that the
    // application's thread must be running its event loop.
    QMetaObject::invokeMethod(
        application, [&] { answered = askHere(url, realm, user, password); }, Qt::BlockingQueuedConnection);
    return answered;
}

bool DialogCredentialsPrompt::askHere(const QString& url, const QString& realm, QString& user, QString& password)
{
    CredentialsDialog dialog(url, realm, arvella::platform::promptOwner());
    dialog.setUser(user);
    // On a cancel both strings keep what the caller passed in.
    if (arvella::platform::prompts().execDialog(dialog) != QDialog::Accepted)
        return false;
    user = dialog.user();
    password = dialog.password();
    return true;
}
