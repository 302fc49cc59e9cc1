"""python -m braxen FILE [--catalog FILE] [--lang TAG]: one message per status of a stream."""
from __future__ import annotations

import argparse
import sys
from typing import List, Optional

from . import Catalog, CatalogError, StreamError, read


def main(arguments: Optional[List[str]] = None) -> int:
    parser = argparse.ArgumentParser(prog="python -m braxen",
                                     description="Prints one message per status of a stream.")
    parser.add_argument("file", help="the stream of statuses")
    parser.add_argument("--catalog", help="a message catalogue (JSON)")
    parser.add_argument("--lang", default="en", help="the language tag, e.g. de-AT")
    options = parser.parse_args(arguments)
    try:
        catalog = Catalog.load(options.catalog) if options.catalog else Catalog()
    except CatalogError as error:
        print(f"braxen: {error.line}", file=sys.stderr)
        return 1
    try:
        for status in read(options.file):
            sys.stdout.write(catalog.format(status, lang=options.lang))
    except (StreamError, OSError) as error:
        print(f"braxen: {error}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
