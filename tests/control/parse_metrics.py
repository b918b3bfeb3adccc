#!/usr/bin/python3
"""Reads a Prometheus text exposition on standard input, parses it with the
Prometheus client's own parser (python3-prometheus-client) and prints one
line per sample: its name, its labels sorted as name=value joined by ',' in
braces, and its value. A text the parser refuses ends with status 1."""

import sys

from prometheus_client.parser import text_string_to_metric_families


def main():
    try:
        for family in text_string_to_metric_families(sys.stdin.read()):
            for sample in family.samples:
                labels = ",".join(f"{k}={v}" for k, v in sorted(sample.labels.items()))
                print(f"{sample.name}{{{labels}}} {sample.value!r}")
    except ValueError as error:
        print(f"unparsable: {error}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
