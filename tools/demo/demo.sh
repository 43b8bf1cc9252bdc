#!/usr/bin/env bash
# The main job, end to end: a throwaway PostgreSQL server with two databases, a small sample
# schema with Oracle type words in the first, exported with travik into a transfer file,
# listed, imported into the second, and checked row for row. Usage: demo.sh BUILD_DIR
# Everything it starts it stops again; the transfer file stays for a look with sqlite3.
set -euo pipefail

build=$(cd "${1:?usage: demo.sh BUILD_DIR}" && pwd)
tool="$build/travik"
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
pgbin=/usr/lib/postgresql/15/bin
file="$build/demo/transfer.db"

[ -x "$tool" ] || { echo "demo: $tool is missing; build first (./run build)" >&2; exit 1; }

work=$(mktemp -d /tmp/travik-demo-XXXXXX)
as_server=()
if [ "$(id -u)" -eq 0 ]; then
  # The server refuses to run as root: it runs as the postgres user.
  chown postgres: "$work"
  as_server=(runuser -u postgres --)
fi

stop_everything() {
  if [ -f "$work/data/postmaster.pid" ]; then
    "${as_server[@]}" "$pgbin/pg_ctl" -D "$work/data" -m fast -w stop >/dev/null 2>&1 || true
  fi
  rm -rf "$work"
}
trap stop_everything EXIT

step() { printf '\n== %s\n' "$*"; }

# A port that nothing on 127.0.0.1 answers on.
free_port() {
  local port
  for _ in $(seq 1 100); do
    port=$((20000 + RANDOM % 40000))
    if ! (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
      echo "$port"
      return
    fi
  done
  echo "demo: no free port found" >&2
  exit 1
}

step "Starting a throwaway PostgreSQL server"
port=$(free_port)
"${as_server[@]}" "$pgbin/initdb" -D "$work/data" -U postgres -E UTF8 --locale=C.UTF-8 \
  --auth-local=trust --auth-host=scram-sha-256 --no-sync >"$work/initdb.log" 2>&1
"${as_server[@]}" "$pgbin/pg_ctl" -D "$work/data" -l "$work/postgres.log" -w \
  -o "-p $port -k $work -c listen_addresses=127.0.0.1 -c fsync=off" start >/dev/null
echo "server on 127.0.0.1:$port (data in $work)"

superuser() { "${as_server[@]}" "$pgbin/psql" -X -q -v ON_ERROR_STOP=1 -h "$work" -p "$port" -U postgres "$@"; }
demo_user=demo
export TRAVIK_PASSWORD="demo-$RANDOM-$RANDOM"
superuser -d postgres -c "create role $demo_user login password '$TRAVIK_PASSWORD'" \
  -c "create database source_db owner $demo_user encoding 'UTF8'" \
  -c "create database target_db owner $demo_user encoding 'UTF8'"

connection() { echo "Driver={PostgreSQL ANSI};Server=127.0.0.1;Port=$port;Database=$1;"; }
source_server=$(connection source_db)
target_server=$(connection target_db)
# psql for the demo user; the password travels in a password file, not on a command line.
printf '127.0.0.1:%s:*:%s:%s\n' "$port" "$demo_user" "$TRAVIK_PASSWORD" >"$work/pgpass"
chmod 600 "$work/pgpass"
as_demo() {
  PGPASSFILE="$work/pgpass" PGPASSWORD= psql -X -q -v ON_ERROR_STOP=1 -h 127.0.0.1 -p "$port" \
    -U "$demo_user" "$@"
}

step "travik server-setup: the Oracle-style catalogue in both databases"
"$tool" server-setup --server "$source_server" --user "$demo_user"
"$tool" server-setup --server "$target_server" --user "$demo_user"

step "A sample schema in source_db (Oracle type words through the catalogue's domains)"
as_demo -d source_db <<'SQL'
create table dept (
  deptno numeric(2,0) primary key,
  dname  varchar(20),
  loc    varchar(30));
insert into dept values
  (10, '研发部', '北京市海淀区'),
  (20, '市场部', '上海'),
  (30, 'Accounting', 'O''Fallon');

create table emp (
  empno    numeric(6,0) primary key,
  ename    varchar(20),
  deptno   numeric(2,0),
  sal      numeric(9,2),
  hiredate oracle."DATE",
  photo    oracle."LONG RAW");
insert into emp values
  (7369, '张伟', 10, 8000.50, '2019-03-01 09:30:15',
         decode('89504e470d0a1a0a' || repeat('00ff7f80', 400), 'hex')),
  (7499, '李娜', 20, 12345.67, '2020-12-31 23:59:59', decode('ffd8ffe0', 'hex')),
  (7521, 'Ward', 30, 1250.00, '1981-02-22 00:00:01', null),
  (7566, '王芳', 10, 0.01, null, decode(repeat('0123456789abcdef', 100), 'hex'));

create table score (
  empno  numeric(6,0),
  term   varchar(6),
  grade  numeric(4,1),
  remark varchar(40),
  primary key (empno, term));
insert into score values
  (7369, '2023H1', 92.5, '优秀'),
  (7369, '2023H2', 88.0, '良好，继续努力'),
  (7499, '2023H1', 75.5, null),
  (7521, '2023H2', 60.0, 'needs "support"');
SQL
as_demo -d source_db -c '\d emp'

step "travik export: dept, emp and score into $file"
mkdir -p "$(dirname "$file")"
rm -f "$file"
"$tool" export dept emp score --server "$source_server" --user "$demo_user" --file "$file" \
  --create

step "travik list"
"$tool" list --file "$file"

step "travik import-all into the empty target_db"
"$tool" import-all --server "$target_server" --user "$demo_user" --file "$file"

step "Row for row: source_db beside target_db"
# Each row as one text; the photo as its length and the start of its digest, to keep lines short.
declare -A queries=(
  [dept]="select deptno, dname, loc from dept order by deptno"
  [emp]="select empno, ename, deptno, sal, hiredate, length(photo), left(md5(photo), 8) from emp order by empno"
  [score]="select empno, term, grade, remark from score order by empno, term"
)
# Pads to a width in terminal columns (a Chinese character takes two).
pad() {
  local shown
  shown=$(printf '%s' "$1" | wc -L)
  printf '%s%*s' "$1" $(($2 - shown)) ''
}
mismatches=0
for table in dept emp score; do
  mapfile -t left < <(as_demo -d source_db -At -F '|' -c "${queries[$table]}")
  mapfile -t right < <(as_demo -d target_db -At -F '|' -c "${queries[$table]}")
  rows=$(( ${#left[@]} > ${#right[@]} ? ${#left[@]} : ${#right[@]} ))
  width=9
  for row in "${left[@]}"; do
    w=$(printf '%s' "$row" | wc -L)
    [ "$w" -gt "$width" ] && width=$w
  done
  printf '\n%s: %d rows in source_db, %d in target_db\n' "$table" "${#left[@]}" "${#right[@]}"
  printf '  %s   %s\n' "$(pad source_db "$width")" target_db
  for ((i = 0; i < rows; i++)); do
    a=${left[i]-"(no row)"}
    b=${right[i]-"(no row)"}
    if [ "$a" = "$b" ]; then mark="="; else mark="≠"; mismatches=$((mismatches + 1)); fi
    printf '  %s %s %s\n' "$(pad "$a" "$width")" "$mark" "$b"
  done
done
echo
if [ "$mismatches" -ne 0 ]; then
  echo "demo: $mismatches rows differ" >&2
  exit 1
fi
echo "Every table matches row for row."

step "The transfer file"
if command -v sqlite3 >/dev/null; then
  echo "its tables: $(sqlite3 "$file" .tables | tr -s ' \n' ' ')"
  echo "emp's column catalogue, as the import reads it:"
  sqlite3 -header -column "$file" \
    "select colname, coltype, width, precision, scale from tableinfo where tablename = 'EMP' order by colno"
fi
echo "$file holds the copies and the bookkeeping tables. Look inside with:"
echo "    sqlite3 $file '.tables'"
echo "    sqlite3 $file 'select * from tableinfo'"
