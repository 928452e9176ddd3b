#pragma once
// An IPv4 address box: four decimal fields of up to three digits, separated by dots.
#include <QLineEdit>

#include <cstdint>

class IpAddressEdit : public QLineEdit {
public:
    explicit IpAddressEdit(QWidget* parent);
    // The address with the first octet in the high byte (the form of the address control's messages).
    void SetAddress(std::uint32_t address);
    // False when the box does not hold four numbers of 0 to 255.
    bool GetAddress(std::uint32_t* address) const;
    // The first field typed past 255 (up to three digits are taken), set to 255; -1 when there is none.
    long TakeOutOfRange();
};
