#pragma once

#include <QString>
#include <vector>

namespace fxl::core {

// Sort key of a label that orders numbers inside it by value: "Gruppe 2" before "Gruppe 10",
// "5" before "5+6", "5a" before "5b" before "10a", and labels starting with a digit before
// labels starting with a letter. The label splits into text, digit run, text, … ending with
// a text piece (each possibly empty); text pieces compare by their lower-case text, digit runs
// by value.
class NaturalKey final {
public:
    explicit NaturalKey(const QString& label);
    // Negative, zero or positive as this key sorts before, with or after the other.
    int compare(const NaturalKey& other) const;
    bool operator<(const NaturalKey& other) const { return compare(other) < 0; }
    bool operator==(const NaturalKey& other) const { return compare(other) == 0; }

private:
    // Alternating pieces starting with text; digit runs hold their digits without leading zeros.
    std::vector<QString> pieces_;
};

int natural_compare(const QString& a, const QString& b);

} // namespace fxl::core
