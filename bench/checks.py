"""Checks that a measure moved the data right. A table's digest is its row count and the md5 of
its rows in key order, each row in PostgreSQL's text form of a record, "(v1,v2,...)", joined by
newlines. The server computes it for server tables; for a SQLite file the same text is built
here from the stored values, so that a copy in a transfer file compares with its source.
"""

import hashlib
import sqlite3


class CheckFailed(Exception):
    pass


def server_digest(cluster, database, source, key="ID"):
    """(row count, md5) of a server table, or of a parenthesised select; the key is ordered as a
    number, so that a copy whose key column is text orders alike."""
    out = cluster.sql(database,
                      f"select count(*), coalesce(md5(string_agg(t::text, E'\\n' "
                      f"order by t.{key.lower()}::numeric)), '') from {source} t")
    count, digest = out.split("|")
    return int(count), digest


_NEEDS_QUOTES = set('"\\(),') | set(" \t\n\v\f\r")


def record_field(value):
    """One field of a record's text form, quoted the way PostgreSQL's record output quotes it;
    None (null) is an empty unquoted field."""
    if value is None:
        return ""
    if value == "" or any(c in _NEEDS_QUOTES for c in value):
        return '"' + value.replace("\\", "\\\\").replace('"', '""') + '"'
    return value


def record_text(values):
    return "(" + ",".join(record_field(v) for v in values) + ")"


def _long_value_text(connection, value_id):
    """The server's text of a LONG RAW value from its pieces in our transfer file's longinfo,
    or None when the copied row carries no id or the id has no pieces."""
    if value_id is None or value_id == "":
        return None
    pieces = connection.execute(
        "select piececontent from longinfo where longid = ? order by pieceorder",
        (int(value_id),)).fetchall()
    if not pieces:
        return None
    return "\\x" + "".join(p[0] or "" for p in pieces)


def sqlite_digest(path, table, transfer_file):
    """(row count, md5) of table's copy in a SQLite file. transfer_file: a file written by our
    export (the long column holds the id of its pieces); otherwise a baseline's file, whose CSV
    import cannot tell an empty text from a null, so an empty text counts as null there."""
    connection = sqlite3.connect(f"file:{path}?mode=ro", uri=True)
    try:
        names = ",".join(f'"{c.name}"' for c in table.columns)
        rows = connection.execute(
            f'select {names} from "{table.name}" order by cast("{table.key}" as integer)')
        long_index = next((i for i, c in enumerate(table.columns) if c.is_long), None)
        digest = hashlib.md5()
        count = 0
        for row in rows:
            values = [None if v is None else str(v) for v in row]
            if transfer_file and long_index is not None:
                values[long_index] = _long_value_text(connection, values[long_index])
            if not transfer_file:
                values = [None if v == "" else v for v in values]
            if count:
                digest.update(b"\n")
            digest.update(record_text(values).encode("utf-8"))
            count += 1
        return count, (digest.hexdigest() if count else "")
    finally:
        connection.close()


def expect_same(what, expected, actual):
    """Raises CheckFailed unless the two (count, md5) digests agree."""
    if expected != actual:
        raise CheckFailed(f"{what}: expected {expected[0]} rows with md5 {expected[1]}, "
                          f"found {actual[0]} rows with md5 {actual[1]}")
