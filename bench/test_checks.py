"""The digest that decides whether a measure moved the data right must agree with the server's
where the data is the same and differ where it is not. Run: python3 -m unittest discover -s bench
"""

import hashlib
import os
import sqlite3
import tempfile
import unittest

import checks
from tables import BLOBS, WIDE


class RecordTextTest(unittest.TestCase):
    def test_fields_are_quoted_as_the_server_quotes_them(self):
        # Each expected text is what PostgreSQL 15 gives for row(0, value)::text.
        cases = [
            ("plain", '(0,plain)'),
            ("", '(0,"")'),
            (None, '(0,)'),
            ("a b", '(0,"a b")'),
            ('q"uote', '(0,"q""uote")'),
            ("back\\slash", '(0,"back\\\\slash")'),
            ("(paren)", '(0,"(paren)")'),
            ("com,ma", '(0,"com,ma")'),
            ("tab\there", '(0,"tab\there")'),
            ("new\nline", '(0,"new\nline")'),
            ("客户1", '(0,客户1)'),
            ("O'Neil", "(0,O'Neil)"),
            ("\\x0aff", '(0,"\\\\x0aff")'),
        ]
        for value, expected in cases:
            with self.subTest(value=value):
                self.assertEqual(expected, checks.record_text(["0", value]))


class SqliteDigestTest(unittest.TestCase):
    def setUp(self):
        handle, self.path = tempfile.mkstemp(suffix=".sqlite")
        os.close(handle)
        self.db = sqlite3.connect(self.path)

    def tearDown(self):
        self.db.close()
        os.remove(self.path)

    def _transfer_file_with_blobs(self):
        # Rows stored out of key order, and the key as text, as the export stores it; value 7
        # in two pieces, row 10 without a long value.
        self.db.executescript(
            'create table "BLOBS" ("ID" text, "DATA" text);'
            "create table longinfo (longid integer, pieceorder integer, piececontent text);"
            "insert into BLOBS values ('10', null), ('9', '7');"
            "insert into longinfo values (7, 1, 'ff'), (7, 0, '000a'), (8, 0, 'ee');")
        self.db.commit()

    def test_transfer_file_rows_in_key_order_with_long_values_from_their_pieces(self):
        self._transfer_file_with_blobs()
        expected = hashlib.md5('(9,"\\\\x000aff")\n(10,)'.encode()).hexdigest()
        self.assertEqual((2, expected), checks.sqlite_digest(self.path, BLOBS, True))

    def test_a_changed_piece_changes_the_digest(self):
        self._transfer_file_with_blobs()
        before = checks.sqlite_digest(self.path, BLOBS, True)
        self.db.execute("update longinfo set piececontent = 'fe' where longid = 7 and "
                        "pieceorder = 1")
        self.db.commit()
        self.assertNotEqual(before, checks.sqlite_digest(self.path, BLOBS, True))

    def test_only_a_baseline_file_takes_an_empty_text_for_a_null(self):
        names = ", ".join(f'"{c.name}"' for c in WIDE.columns)
        self.db.execute(f'create table "WIDE" ({names})')
        self.db.execute('insert into "WIDE" values (1, 2.5, 3, \'2000-01-01 00:07:03\', \'Y\', '
                        '\'n\', \'\', \'c\', \'note\')')
        self.db.commit()
        row = '(1,2.5,3,"2000-01-01 00:07:03",Y,n,{},c,note)'
        baseline = hashlib.md5(row.format("").encode()).hexdigest()
        ours = hashlib.md5(row.format('""').encode()).hexdigest()
        self.assertEqual((1, baseline), checks.sqlite_digest(self.path, WIDE, False))
        self.assertEqual((1, ours), checks.sqlite_digest(self.path, WIDE, True))


if __name__ == "__main__":
    unittest.main()
