-- What an export of T(ID NUMBER(10) primary key, NAME VARCHAR2(20), PHOTO LONG RAW) leaves.
INSERT INTO tableinfo VALUES('T','ID','NUMBER',1,22,0,10),('T','NAME','VARCHAR2',2,20,0,0),
  ('T','PHOTO','LONG RAW',3,0,0,0);
INSERT INTO tablepk VALUES('T','T_PK',1,'ID');
CREATE TABLE "T"("ID" TEXT(64), "NAME" TEXT(20), "PHOTO" TEXT(15));
CREATE INDEX "T_idx" ON "T"("ID");
INSERT INTO "T" VALUES('1','one','1'),('2',NULL,'2'),('3','three',NULL);
INSERT INTO longinfo VALUES(1,0,'000aff'),(2,0,'abababab'),(2,1,'0f');
INSERT INTO longid VALUES(2);
