-- Bookkeeping tables without types or checks, as a file from elsewhere may have them.
DROP TABLE tableinfo;
CREATE TABLE tableinfo(tablename, colname, coltype, colno, width, scale, precision);
INSERT INTO tableinfo VALUES('L','C','NUMBER',1,'x',1e300,-5),('L','D','VARCHAR2',2,0,0,0);
DROP TABLE tablepk;
CREATE TABLE tablepk(tablename, pkname, colno, colname);
INSERT INTO tablepk VALUES('L','L_PK',1,'C');
CREATE TABLE L(C, D);
INSERT INTO L VALUES(1.5, x'00ff'),('2',NULL);
