-- Two exported tables with a two-column key, dates and a memo field.
INSERT INTO tableinfo VALUES('A','CODE','VARCHAR2',1,10,0,0),('A','NO','NUMBER',2,22,0,0),
  ('A','AT','DATE',3,7,0,0),('B','K','CHAR',1,3,0,0),('B','NOTE','VARCHAR2',2,2000,0,0);
INSERT INTO tablepk VALUES('A','A_PK',1,'CODE'),('A','A_PK',2,'NO'),('B','B_PK',1,'K');
CREATE TABLE "A"("CODE" TEXT(10), "NO" TEXT(64), "AT" TEXT(20));
CREATE TABLE "B"("K" TEXT(3), "NOTE" TEXT);
INSERT INTO "A" VALUES('x''y','7','2001-09-05 14:03:07'),('z','-1.5e3',NULL);
INSERT INTO "B" VALUES('abc','汉字 text');
