#pragma once
// An IPv4 address box: four decimal fields separated by dots.
#include <QLineEdit>

#include <cstdint>

class IpAddressEdit : public QLineEdit {
public:
    explicit IpAddressEdit(QWidget* parent);
    // The address with the first octet in the high byte (the form of the address control's messages).
    void SetAddress(std::uint32_t address);
    // False when the box does not hold four numbers of 0 to 255.
    bool GetAddress(std::uint32_t* address) const;
};
