#include "ui/ip_address_edit.h"

#include <QRegularExpressionValidator>

#include "shell/field_messages.h"

IpAddressEdit::IpAddressEdit(QWidget* parent) : QLineEdit(parent)
{
    // Three digits at most; a value past 255 is refused with a message when the box is read.
    const QString octet = "([0-9]{0,3})";
    setValidator(new QRegularExpressionValidator(
        QRegularExpression("^" + octet + "(\\." + octet + "){0,3}$"), this));
}

void IpAddressEdit::SetAddress(std::uint32_t address)
{
    setText(QString("%1.%2.%3.%4")
                .arg(address >> 24)
                .arg((address >> 16) & 0xFF)
                .arg((address >> 8) & 0xFF)
                .arg(address & 0xFF));
}

long IpAddressEdit::TakeOutOfRange()
{
    QStringList parts = text().split('.');
    for (QString& part : parts) {
        bool ok = false;
        const long value = part.toLong(&ok);
        if (ok && value > kLargestOctet) {
            part = QString::number(kLargestOctet);
            setText(parts.join('.'));
            return value;
        }
    }
    return -1;
}

bool IpAddressEdit::GetAddress(std::uint32_t* address) const
{
    const QStringList parts = text().split('.');
    if (parts.size() != 4)
        return false;
    std::uint32_t value = 0;
    for (const QString& part : parts) {
        bool ok = false;
        const uint octet = part.toUInt(&ok);
        if (!ok || octet > 255)
            return false;
        value = (value << 8) | octet;
    }
    *address = value;
    return true;
}
