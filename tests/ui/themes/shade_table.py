#!/usr/bin/env python3
"""Recomputes every accent shade channel independently of the C++ code.

For each channel value 0..255 prints one line: the value, then the shaded value for the amounts
-0.15, -0.30, -0.45, 0.15, 0.30, 0.45. Python floats are IEEE doubles, each operation is rounded on its own
(no fused multiply-add), and round() goes to the even neighbour on an exact half.
"""

AMOUNTS = (-0.15, -0.30, -0.45, 0.15, 0.30, 0.45)


def mix(channel: int, amount: float) -> int:
    if amount >= 0:
        value = amount * (255 - channel) + channel
    else:
        value = (amount + 1) * channel
    return min(255, max(0, round(value)))


def main() -> None:
    for channel in range(256):
        print(channel, *(mix(channel, amount) for amount in AMOUNTS))


if __name__ == "__main__":
    main()
