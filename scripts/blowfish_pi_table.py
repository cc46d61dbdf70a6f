#!/usr/bin/env python3
"""Prints the starting values of the Blowfish P-array and S-boxes as C++ array rows.

They are the fractional hexadecimal digits of pi, 8 digits per 32-bit word: 18 words for the
P-array, then 4 x 256 for the S-boxes. Computed here with Machin's formula on integers, so the
table in support/TVBLOWFISH.cpp can be checked or regenerated without any outside source.
"""

WORDS = 18 + 4 * 256
PER_LINE = 6


def arctan_inverse(x, one):
    """arctan(1/x) scaled by `one`, by its alternating series."""
    total = term = one // x
    square = x * x
    n = 1
    sign = -1
    while term:
        term //= square
        n += 2
        total += sign * (term // n)
        sign = -sign
    return total


def pi_fraction_words():
    guard = 64
    bits = 32 * WORDS + guard
    one = 1 << bits
    pi = 16 * arctan_inverse(5, one) - 4 * arctan_inverse(239, one)
    digits = format((pi - 3 * one) >> guard, "0%dx" % (8 * WORDS))
    return [int(digits[i:i + 8], 16) for i in range(0, len(digits), 8)]


def print_rows(words):
    for start in range(0, len(words), PER_LINE):
        print("    " + ", ".join("0x%08X" % w for w in words[start:start + PER_LINE]) + ",")


def main():
    words = pi_fraction_words()
    assert words[0] == 0x243F6A88 and words[18] == 0xD1310BA6
    print("// P-array")
    print_rows(words[:18])
    for box in range(4):
        print("// S-box %d" % (box + 1))
        print_rows(words[18 + 256 * box:18 + 256 * (box + 1)])


if __name__ == "__main__":
    main()
