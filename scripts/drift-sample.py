"""Writes a generated text whose vocabulary changes part-way, for the results window's
screenshots: 30,000 words of varied prose (Zipf's law over 20,000 words), 20,000 of plainer prose
(a steeper law over 600 words), then 15,000 of the first kind again. The same bytes every time."""

import random
import sys

SYLLABLES = ["an", "ber", "ca", "den", "el", "for", "ga", "hal", "in", "ker", "la", "mor", "na",
             "or", "pel", "quin", "ros", "sa", "ten", "ul", "ver", "wen"]


def vocabulary(size, seed):
    chooser = random.Random(seed)
    words = []
    seen = set()
    while len(words) < size:
        word = "".join(chooser.choice(SYLLABLES) for _ in range(chooser.randint(1, 4)))
        if word not in seen:
            seen.add(word)
            words.append(word)
    return words


def prose(chooser, words, count, exponent):
    weights = [1 / (rank + 1) ** exponent for rank in range(len(words))]
    return chooser.choices(words, weights, k=count)


def main():
    chooser = random.Random(7)
    varied = vocabulary(20000, 1)
    plain = vocabulary(600, 2)
    words = (prose(chooser, varied, 30000, 1.0) + prose(chooser, plain, 20000, 1.2)
             + prose(chooser, varied, 15000, 1.0))
    sentences = [" ".join(words[i:i + 12]).capitalize() + "." for i in range(0, len(words), 12)]
    lines = [" ".join(sentences[i:i + 6]) for i in range(0, len(sentences), 6)]
    sys.stdout.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
