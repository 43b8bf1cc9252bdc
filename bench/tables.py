"""The benchmark's tables: their server definition with Oracle type words (through the types and
domains that the Oracle-style catalogue shows as NUMBER, VARCHAR2, DATE, CHAR and LONG RAW),
the rows generated in the server, and the SQLite table of the baselines.

The generated values carry what a real table carries: quotes and commas, Chinese text, nulls,
dates with a time of day, decimals, and binary values with every byte value.
"""

from dataclasses import dataclass


@dataclass(frozen=True)
class Column:
    name: str  # upper case, as the catalogue shows it
    server_type: str  # PostgreSQL type that the catalogue shows with the Oracle word below
    oracle_word: str
    is_long: bool = False  # the LONG RAW column: carried as pieces, not in the copied row


@dataclass(frozen=True)
class Table:
    name: str  # upper case
    full_rows: int
    columns: tuple
    # An INSERT ... SELECT over generate_series(1, {rows}) AS g.
    generator: str
    key: str = "ID"

    @property
    def server_name(self):
        return self.name.lower()

    def create_sql(self, name=None):
        columns = ", ".join(f"{c.name.lower()} {c.server_type}" for c in self.columns)
        return (f"create table {(name or self.name).lower()} ({columns}, "
                f"primary key ({self.key.lower()}))")

    def generate_sql(self, rows):
        return self.generator.format(table=self.server_name, rows=rows)

    def sqlite_create_sql(self):
        """The baselines' SQLite table: the same columns, every one text as in our copy, and
        no key: the key is one of the things the obvious pipeline does not carry."""
        columns = ", ".join(f'"{c.name}" text' for c in self.columns)
        return f'create table "{self.name}" ({columns})'


    @property
    def long_column(self):
        return next((c for c in self.columns if c.is_long), None)


def _number(name, precision, scale=0):
    text = f"numeric({precision},{scale})" if scale else f"numeric({precision})"
    return Column(name, text, "NUMBER")


def _varchar(name, length):
    return Column(name, f"varchar({length})", "VARCHAR2")


NARROW = Table(
    name="NARROW",
    full_rows=1_000_000,
    columns=(_number("ID", 10), _varchar("S", 32)),
    generator=("insert into {table} select g, md5(g::text) "
               "from generate_series(1, {rows}) as g"),
)

WIDE = Table(
    name="WIDE",
    full_rows=200_000,
    columns=(
        _number("ID", 10),
        _number("AMOUNT", 12, 2),
        _number("QTY", 10),
        Column("CREATED", 'oracle."DATE"', "DATE"),
        Column("FLAG", "char(1)", "CHAR"),
        _varchar("NAME", 40),
        _varchar("CITY", 40),
        _varchar("CODE", 32),
        _varchar("NOTE", 1000),
    ),
    generator=(
        "insert into {table} select g, "
        "round(((g::bigint * 7919) % 1000000000) / 100.0, 2), "
        "g % 1000, "
        "timestamp '2000-01-01 00:00:00' + g * interval '7 minutes 3 seconds', "
        "case when g % 2 = 0 then 'Y' else 'N' end, "
        "case g % 3 when 0 then '客户' || g when 1 then 'O''Neil, \"' || g || '\"' "
        "else 'name ' || g end, "
        "case when g % 7 = 0 then null else 'city ' || (g % 500) end, "
        "md5(g::text), "
        "substr(repeat(md5(g::text), 32), 1, 960 + g % 41) "
        "from generate_series(1, {rows}) as g"),
)

BLOBS = Table(
    name="BLOBS",
    full_rows=20_000,
    columns=(_number("ID", 10), Column("DATA", 'oracle."LONG RAW"', "LONG RAW", is_long=True)),
    # 4096 bytes a row: 256 repeats of the row's 16-byte md5, so every byte value occurs.
    generator=("insert into {table} select g, decode(repeat(md5(g::text), 256), 'hex') "
               "from generate_series(1, {rows}) as g"),
)

ALL = (NARROW, WIDE, BLOBS)


def by_name(name):
    for table in ALL:
        if table.name == name.upper():
            return table
    raise KeyError(name)
