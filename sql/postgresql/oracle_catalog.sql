-- The Oracle-style catalogue for a PostgreSQL database: the views the library queries (tab,
-- SYS.COL, user_tab_columns, user_constraints, user_cons_columns) over the session's current
-- schema, with upper-case names and Oracle type words, and the domains that keep an Oracle
-- type word visible in a table created with it. Run once per database; running it again
-- changes nothing. The server client puts schema oracle at the end of the search path.

create schema if not exists oracle;
create schema if not exists sys;

do $$
begin
  if not exists (select 1 from pg_type t join pg_namespace n on n.oid = t.typnamespace
                 where n.nspname = 'oracle' and t.typname = 'DATE') then
    create domain oracle."DATE" as timestamp(0);
  end if;
  if not exists (select 1 from pg_type t join pg_namespace n on n.oid = t.typnamespace
                 where n.nspname = 'oracle' and t.typname = 'RAW') then
    create domain oracle."RAW" as bytea;
  end if;
  if not exists (select 1 from pg_type t join pg_namespace n on n.oid = t.typnamespace
                 where n.nspname = 'oracle' and t.typname = 'LONG RAW') then
    create domain oracle."LONG RAW" as bytea;
  end if;
  if not exists (select 1 from pg_type t join pg_namespace n on n.oid = t.typnamespace
                 where n.nspname = 'oracle' and t.typname = 'BLOB') then
    create domain oracle."BLOB" as bytea;
  end if;
  if not exists (select 1 from pg_type t join pg_namespace n on n.oid = t.typnamespace
                 where n.nspname = 'oracle' and t.typname = 'LONG') then
    create domain oracle."LONG" as text;
  end if;
  if not exists (select 1 from pg_type t join pg_namespace n on n.oid = t.typnamespace
                 where n.nspname = 'oracle' and t.typname = 'CLOB') then
    create domain oracle."CLOB" as text;
  end if;
end
$$;

-- Every column of the current schema's tables and views, with its Oracle type word.
create or replace view oracle.columns as
select c.oid as relid,
       upper(c.relname)::varchar(128) as table_name,
       a.attnum::numeric as column_id,
       upper(a.attname)::varchar(128) as column_name,
       w.word::varchar(128) as data_type,
       (case w.word when 'NUMBER' then 22 when 'FLOAT' then 22 when 'DATE' then 7
                    when 'VARCHAR2' then w.mod - 4 when 'CHAR' then w.mod - 4
                    when 'LONG' then 0 when 'LONG RAW' then 0
                    when 'BLOB' then 4000 when 'CLOB' then 4000
                    else nullif(a.attlen, -1) end)::numeric as data_length,
       (case when w.word = 'NUMBER' and w.base = 'numeric'::regtype and w.mod >= 4
             then ((w.mod - 4) >> 16) & 65535 end)::numeric as data_precision,
       (case when w.word = 'NUMBER' and w.base = 'numeric'::regtype and w.mod >= 4
             then (w.mod - 4) & 65535
             when w.word = 'NUMBER' and w.base <> 'numeric'::regtype then 0 end)::numeric
         as data_scale,
       (case when a.attnotnull then 'N' else 'Y' end)::varchar(1) as nullable
from pg_class c
join pg_namespace n on n.oid = c.relnamespace and n.nspname = current_schema()
join pg_attribute a on a.attrelid = c.oid and a.attnum > 0 and not a.attisdropped
join pg_type t on t.oid = a.atttypid
join pg_namespace tn on tn.oid = t.typnamespace
cross join lateral (
  select case when t.typtype = 'd' and tn.nspname <> 'oracle' then t.typbasetype else t.oid end
           as base,
         case when t.typtype = 'd' and tn.nspname <> 'oracle' then t.typtypmod else a.atttypmod end
           as mod
) b
cross join lateral (
  select b.base, b.mod,
         case when t.typtype = 'd' and tn.nspname = 'oracle' then t.typname
              when b.base = 'numeric'::regtype then 'NUMBER'
              when b.base in ('int2'::regtype, 'int4'::regtype, 'int8'::regtype) then 'NUMBER'
              when b.base in ('float4'::regtype, 'float8'::regtype) then 'FLOAT'
              when b.base = 'varchar'::regtype then 'VARCHAR2'
              when b.base = 'bpchar'::regtype then 'CHAR'
              when b.base = 'date'::regtype then 'DATE'
              when b.base = 'bytea'::regtype then 'LONG RAW'
              when b.base = 'text'::regtype then 'LONG'
              else upper((select typname from pg_type where oid = b.base)) end as word
) w
where c.relkind in ('r', 'v', 'p', 'm', 'f');

create or replace view oracle.tab as
select upper(c.relname)::varchar(128) as tname,
       (case when c.relkind in ('v', 'm') then 'VIEW' else 'TABLE' end)::varchar(7) as tabtype,
       null::numeric as clusterid
from pg_class c
join pg_namespace n on n.oid = c.relnamespace and n.nspname = current_schema()
where c.relkind in ('r', 'v', 'p', 'm', 'f');

create or replace view sys.col as
select table_name as tname, column_id as colno, column_name as cname, data_type as coltype,
       data_length as width, data_scale as scale, data_precision as precision,
       (case nullable when 'N' then 'NOT NULL' else 'NULL' end)::varchar(8) as nulls
from oracle.columns;

create or replace view oracle.user_tab_columns as
select table_name, column_name, data_type, data_length, data_precision, data_scale, nullable,
       column_id
from oracle.columns;

create or replace view oracle.user_constraints as
select upper(n.nspname)::varchar(128) as owner,
       upper(k.conname)::varchar(128) as constraint_name,
       (case k.contype when 'p' then 'P' when 'u' then 'U' when 'f' then 'R' when 'c' then 'C'
                       else upper(k.contype::text) end)::varchar(1) as constraint_type,
       upper(c.relname)::varchar(128) as table_name
from pg_constraint k
join pg_class c on c.oid = k.conrelid
join pg_namespace n on n.oid = c.relnamespace and n.nspname = current_schema();

create or replace view oracle.user_cons_columns as
select upper(n.nspname)::varchar(128) as owner,
       upper(k.conname)::varchar(128) as constraint_name,
       upper(c.relname)::varchar(128) as table_name,
       upper(a.attname)::varchar(128) as column_name,
       u.position::numeric as position
from pg_constraint k
join pg_class c on c.oid = k.conrelid
join pg_namespace n on n.oid = c.relnamespace and n.nspname = current_schema()
cross join lateral unnest(k.conkey) with ordinality as u(attnum, position)
join pg_attribute a on a.attrelid = c.oid and a.attnum = u.attnum;

grant usage on schema oracle, sys to public;
grant select on all tables in schema oracle to public;
grant select on all tables in schema sys to public;
