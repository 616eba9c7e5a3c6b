"""Writes a generated corpus laid out as the standard corpus of American English is, for the results
window's groups screenshot: 500 texts of about 2,300 words in 15 genres, named as that corpus
names its files (genre letter a-r after "c", then the text's number: "ca01.txt" ... "cr09.txt";
the ".txt", which that corpus lacks, is what a report's name replaces), as many of each genre as
it has. Each genre draws from a vocabulary of its own size by a Zipf law of its
own exponent, so that the genres differ in richness; the texts of a genre differ a little. The same
bytes every time.

    brown-like.py FOLDER    # writes FOLDER/ca01.txt ... FOLDER/cr09.txt and FOLDER/list.txt
"""

import itertools
import os
import random
import sys

# Genre letters and their texts; the informative prose first, then the imaginative.
GENRES = [("a", 44), ("b", 27), ("c", 17), ("d", 17), ("e", 36), ("f", 48), ("g", 75), ("h", 30),
          ("j", 80), ("k", 29), ("l", 24), ("m", 6), ("n", 29), ("p", 29), ("r", 9)]
SYLLABLES = ["an", "ber", "ca", "den", "el", "for", "ga", "hal", "in", "ker", "la", "mor", "na",
             "or", "pel", "quin", "ros", "sa", "ten", "ul", "ver", "wen"]


def vocabulary(size, chooser):
    words = []
    seen = set()
    while len(words) < size:
        word = "".join(chooser.choice(SYLLABLES) for _ in range(chooser.randint(1, 4)))
        if word not in seen:
            seen.add(word)
            words.append(word)
    return words


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    chooser = random.Random(1961)
    words = vocabulary(12000, chooser)
    names = []
    for g, (letter, texts) in enumerate(GENRES):
        # From rich (press, learned) to plain (fiction): a steeper law over fewer words.
        exponent = 0.95 + 0.2 * g / (len(GENRES) - 1)
        size = 12000 - 450 * g
        for number in range(1, texts + 1):
            text_exponent = exponent + chooser.uniform(-0.04, 0.04)
            weights = list(itertools.accumulate(1 / (rank + 1) ** text_exponent
                                                for rank in range(size)))
            count = chooser.randint(2200, 2400)
            drawn = chooser.choices(words[:size], cum_weights=weights, k=count)
            sentences = [" ".join(drawn[i:i + 14]).capitalize() + "."
                         for i in range(0, count, 14)]
            name = f"c{letter}{number:02d}.txt"
            with open(os.path.join(folder, name), "w", encoding="utf-8", newline="\n") as out:
                out.write("\n".join(" ".join(sentences[i:i + 5])
                                    for i in range(0, len(sentences), 5)) + "\n")
            names.append(os.path.join(folder, name))
    with open(os.path.join(folder, "list.txt"), "w", encoding="utf-8", newline="\n") as out:
        out.write("\n".join(names) + "\n")


if __name__ == "__main__":
    main()
